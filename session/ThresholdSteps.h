#pragma once
// The thresholding steps: the window's command, slider and "ok", and the whole step of
// greylab-batch and the Python module, which have no window.

#include <cstdint>

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"
#include "session/Refusal.h"

namespace greylab {

// The "Thresholding" command: refused without the grey image (greyImageRefusal); otherwise
// the preview is shaped for its view (PreviewPreparation.h) and binarised at Threshold,
// which overwrites every pixel the grey image would have given it.
Refusal prepareThresholdPreview(ImageState& state, TPicture& preview, ViewSize view,
                                TPicture& result, TPicture& source);

// A slider step to `threshold`: refused by a stale window (staleWindowRefusal); otherwise
// Threshold becomes `threshold` and the preview is binarised again at it.
Refusal previewThreshold(ImageState& state, std::int32_t threshold, TPicture& preview,
                         TPicture& result);

// "ok": refused by a stale window; otherwise GreyMatrix is binarised in place at Threshold,
// the value the preview shows, and written into the result picture.
Refusal applyThreshold(ImageState& state, TPicture& preview, TPicture& result);

// Thresholding at `threshold` without a window (the slider set to it, then "ok"): refused
// without the grey image.
Refusal thresholdImage(ImageState& state, std::int32_t threshold, TPicture& result);

}  // namespace greylab
