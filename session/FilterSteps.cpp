#include "session/FilterSteps.h"

#include <algorithm>
#include <utility>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyWrite.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"

namespace greylab {

namespace {
bool selectedTimesNine() { return SelectedMask == kUnsharpMask; }
}  // namespace

void prepareFilterPreview(TBitmap& preview, int viewHeight, int viewWidth, const TBitmap& result,
                          const TBitmap& source) {
    shapePreview(preview, viewHeight, viewWidth, FilterPreviewPreparedFor, result, source);
    greyWrite(GreyMatrix, preview.Rows24());
    // The preview now shows the unfiltered image; "ok" waits for a new selection, so a
    // pending one will never be applied.
    FilterPreviewCurrent = false;
    FilterSelectionPending = false;
}

void selectMask(int k, int height, int width, TBitmap& preview) {
    for (int i = 0; i < 9; ++i) CurrentMask[i] = FilterMasks[9 * k + i];
    SelectedMask = k;
    FilterMatrix = ByteMatrix();  // whatever it held is superseded
    FilterSelectionPending = true;
    FilterPreviewCurrent = true;

    // The part of the convolution the preview holds, in cells cleared to 0 like a new
    // filter matrix's, whose outermost rows and columns no convolution writes.
    const int rows = std::min(preview.Height(), height);
    const int cols = std::min(preview.Width(), width);
    if (rows <= 0 || cols <= 0) return;
    ByteMatrix shown(rows, cols);
    convolve3x3TopLeft(GreyMatrix, height, width, CurrentMask, selectedTimesNine(), rows, cols,
                       shown);
    greyWrite(shown, preview.Rows24());
}

void evaluatePendingSelection() {
    if (!FilterSelectionPending) return;
    ByteMatrix convolved(GreyMatrix.rows(), GreyMatrix.cols());
    convolve3x3(GreyMatrix, GreyMatrix.rows(), GreyMatrix.cols(), CurrentMask, selectedTimesNine(),
                convolved);
    FilterMatrix = std::move(convolved);
    FilterSelectionPending = false;
}

bool applyFilter(TBitmap& result) {
    // Only what the preview shows is applied: without a selection since the preview was
    // prepared, there is nothing to apply.
    if (!FilterPreviewCurrent) return false;
    if (FilterSelectionPending) {
        convolve3x3InPlace(GreyMatrix, result.Height(), result.Width(), CurrentMask,
                           selectedTimesNine(), result.Rows24());
        FilterSelectionPending = false;
    } else {
        copyCells(FilterMatrix, GreyMatrix, result.Height(), result.Width());
        greyWrite(GreyMatrix, result.Rows24());
        FilterMatrix = ByteMatrix();
    }
    // Applied once: the window hides, and its next showing prepares the preview again.
    FilterPreviewCurrent = false;
    return true;
}

}  // namespace greylab
