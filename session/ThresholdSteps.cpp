/*
 * Binarises the grey image in two places: into a preview, which leaves GreyMatrix as it was, and
 * into the working image itself on "ok". The value travels through state.Threshold, so it is
 * stored before anything is binarised, and applyThreshold uses whatever was stored last. The
 * slider and "ok" first check that their window is not stale; thresholdImage has no window and
 * checks only for the grey image.
 */
#include "session/ThresholdSteps.h"

#include "imaging/Binarise.h"
#include "session/Refusals.h"
#include "session/StepPlan.h"
#include "session/WorkingImagePasses.h"

namespace greylab {

namespace {

void binarisePreview(const ImageState& state, TPicture& preview) {
    binarise(state.GreyMatrix(), preview.Bitmap().Rows24(), state.Threshold);
}

// What "ok" does once it may: GreyMatrix binarised in place, then shown in the result.
void binariseWorkingImage(ImageState& state, TPicture& result) {
    const Bgr24Rows view = result.Bitmap().Rows24();
    // Runs as a plan of one step, whose last field, the mask row, a threshold does not use.
    // GreyMatrix is overwritten, so a later threshold starts from binarised values.
    runOnWorkingImage(planOnGreyImage({Step{Step::Kind::Threshold, state.Threshold, 0}}),
                      state.WritableGreyMatrix(), view.height, view.width, view);
}

}  // namespace

Refusal prepareThresholdPreview(ImageState& state, TPicture& preview, ViewSize view,
                                TPicture& result, TPicture& source) {
    if (const Refusal refusal = greyImageRefusal(state)) return refusal;
    shapePreview(preview, view, state.ThresholdPreviewPreparedFor, result, source);
    binarisePreview(state, preview);
    return {};
}

Refusal previewThreshold(ImageState& state, std::int32_t threshold, TPicture& preview,
                         TPicture& result) {
    if (const Refusal refusal =
            staleWindowRefusal(state, state.ThresholdPreviewPreparedFor, preview, result))
        return refusal;
    state.Threshold = threshold;
    binarisePreview(state, preview);
    return {};
}

Refusal applyThreshold(ImageState& state, TPicture& preview, TPicture& result) {
    if (const Refusal refusal =
            staleWindowRefusal(state, state.ThresholdPreviewPreparedFor, preview, result))
        return refusal;
    binariseWorkingImage(state, result);
    return {};
}

Refusal thresholdImage(ImageState& state, std::int32_t threshold, TPicture& result) {
    if (const Refusal refusal = greyImageRefusal(state)) return refusal;
    state.Threshold = threshold;
    binariseWorkingImage(state, result);
    return {};
}

}  // namespace greylab
