#include "session/FilterSteps.h"

#include <algorithm>
#include <utility>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyWrite.h"
#include "session/Refusals.h"

namespace greylab {

namespace {

// Whether the selected mask's quotient is multiplied by 9, as its record says (no mask is
// before any selection).
bool selectedTimesNine(const ImageState& state) {
    const int row = state.SelectedMask;
    return row >= 0 && row < kMaskCount &&
           kFilterMaskTable[static_cast<std::size_t>(row)].timesNine;
}

// CurrentMask becomes mask `row`; whatever FilterMatrix held is superseded, and the
// filtering waits to be computed by "ok".
void chooseMask(ImageState& state, int row) {
    const auto& weights = kFilterMaskTable[static_cast<std::size_t>(row)].weights;
    std::copy(weights.begin(), weights.end(), state.CurrentMask);
    state.SelectedMask = row;
    state.FilterMatrix = ByteMatrix();
    state.FilterSelectionPending = true;
    state.FilterPreviewCurrent = true;
}

// What "ok" does once a selection is to be applied.
void applySelection(ImageState& state, TPicture& result) {
    TBitmap& bitmap = result.Bitmap();
    if (state.FilterSelectionPending) {
        convolve3x3InPlace(state.GreyMatrix, bitmap.Height(), bitmap.Width(), state.CurrentMask,
                           selectedTimesNine(state), bitmap.Rows24());
        state.FilterSelectionPending = false;
    } else {
        copyCells(state.FilterMatrix, state.GreyMatrix, bitmap.Height(), bitmap.Width());
        greyWrite(state.GreyMatrix, bitmap.Rows24());
        state.FilterMatrix = ByteMatrix();
    }
    // Applied once: the window hides, and its next showing prepares the preview again.
    state.FilterPreviewCurrent = false;
}

}  // namespace

Refusal prepareFilterPreview(ImageState& state, TPicture& preview, ViewSize view, TPicture& result,
                             TPicture& source) {
    if (const Refusal refusal = greyImageRefusal(state)) return refusal;
    shapePreview(preview, view, state.FilterPreviewPreparedFor, result, source);
    greyWrite(state.GreyMatrix, preview.Bitmap().Rows24());
    // The preview now shows the unfiltered image; "ok" waits for a new selection, so a
    // pending one will never be applied.
    state.FilterPreviewCurrent = false;
    state.FilterSelectionPending = false;
    return {};
}

Refusal selectMask(ImageState& state, int row, TPicture& preview, TPicture& result) {
    if (const Refusal refusal =
            staleWindowRefusal(state, state.FilterPreviewPreparedFor, preview, result))
        return refusal;
    chooseMask(state, row);

    // The part of the filtered picture the preview holds.
    const TBitmap& resultBitmap = result.Bitmap();
    TBitmap& previewBitmap = preview.Bitmap();
    const int height = resultBitmap.Height();
    const int width = resultBitmap.Width();
    const int rows = std::min(previewBitmap.Height(), height);
    const int cols = std::min(previewBitmap.Width(), width);
    if (rows <= 0 || cols <= 0) return {};
    ByteMatrix shown(rows, cols);
    convolve3x3TopLeft(state.GreyMatrix, height, width, state.CurrentMask, selectedTimesNine(state),
                       rows, cols, shown);
    greyWrite(shown, previewBitmap.Rows24());
    return {};
}

void evaluatePendingSelection(ImageState& state) {
    if (!state.FilterSelectionPending) return;
    const ByteMatrix& grey = state.GreyMatrix;
    ByteMatrix filtered(grey.rows(), grey.cols());
    filter3x3(grey, grey.rows(), grey.cols(), state.CurrentMask, selectedTimesNine(state),
              filtered);
    state.FilterMatrix = std::move(filtered);
    state.FilterSelectionPending = false;
}

Refusal applyFilter(ImageState& state, TPicture& preview, TPicture& result, bool& applied) {
    applied = false;
    if (const Refusal refusal =
            staleWindowRefusal(state, state.FilterPreviewPreparedFor, preview, result))
        return refusal;
    // Only what the preview shows is applied: without a selection since the preview was
    // prepared, there is nothing to apply.
    if (!state.FilterPreviewCurrent) return {};
    applySelection(state, result);
    applied = true;
    return {};
}

Refusal filterImage(ImageState& state, int row, TPicture& result) {
    if (const Refusal refusal = greyImageRefusal(state)) return refusal;
    chooseMask(state, row);
    applySelection(state, result);
    return {};
}

}  // namespace greylab
