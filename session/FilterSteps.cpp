#include "session/FilterSteps.h"

#include <algorithm>
#include <utility>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyWrite.h"
#include "session/Refusals.h"
#include "session/StepPlan.h"
#include "session/WorkingImagePasses.h"

namespace greylab {

namespace {

// The mask becomes the selection, to be computed by "ok".
void chooseMask(ImageState& state, int row) {
    state.ChooseMask(row);
    state.FilterPreviewCurrent = true;
}

// What "ok" does once a selection is to be applied.
void applySelection(ImageState& state, TPicture& result) {
    TBitmap& bitmap = result.Bitmap();
    if (state.FilterSelectionPending()) {
        const int mask = state.SelectedMask();
        runOnWorkingImage(planOnGreyImage({Step{Step::Kind::Filter, 0, mask}}),
                          state.TakePendingSelection(), bitmap.Height(), bitmap.Width(),
                          bitmap.Rows24());
    } else {
        ByteMatrix& grey = state.WritableGreyMatrix();
        copyCells(state.FilterMatrix, grey, bitmap.Height(), bitmap.Width());
        greyWrite(grey, bitmap.Rows24());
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
    greyWrite(state.GreyMatrix(), preview.Bitmap().Rows24());
    // The preview now shows the unfiltered image; "ok" waits for a new selection, so a
    // pending one will never be applied.
    state.FilterPreviewCurrent = false;
    state.DropPendingSelection();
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
    ByteMatrix shown(rows, cols, state.Blocks());
    convolve3x3TopLeft(state.GreyMatrix(), height, width, state.CurrentMask().data(),
                       state.CurrentMaskTimesNine(), rows, cols, shown);
    greyWrite(shown, previewBitmap.Rows24());
    return {};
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
