#include "session/FilterSteps.h"

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyWrite.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"

namespace greylab {

void prepareFilterPreview(TBitmap& preview, const TBitmap& result, const TBitmap& source) {
    preparePreview(preview, result, source);
    // The preview now shows the unfiltered image; "ok" waits for a new selection.
    FilterPreviewCurrent = false;
}

void selectMask(int k, int height, int width, TBitmap& preview) {
    for (int i = 0; i < 9; ++i) CurrentMask[i] = FilterMasks[9 * k + i];
    convolve3x3(GreyMatrix, height, width, CurrentMask, k == kUnsharpMask, FilterMatrix);
    greyWrite(FilterMatrix, preview.Rows24());
    FilterPreviewCurrent = true;
}

bool applyFilter(TBitmap& result) {
    // Only what the preview shows is applied: without a selection since the preview was
    // prepared, FilterMatrix is stale or was never computed.
    if (!FilterPreviewCurrent) return false;
    copyCells(FilterMatrix, GreyMatrix, result.Height(), result.Width());
    greyWrite(GreyMatrix, result.Rows24());
    return true;
}

}  // namespace greylab
