#pragma once
// The thresholding window's steps, once their refusals have been checked (Refusals.h).

#include "platform/graphics/TBitmap.h"

namespace greylab {

// The "Thresholding" command: the preview shaped for a view of viewHeight × viewWidth
// (PreviewPreparation.h) and binarised at Threshold, which overwrites every pixel the grey
// image would have given it.
void prepareThresholdPreview(TBitmap& preview, int viewHeight, int viewWidth, const TBitmap& result,
                             const TBitmap& source);

// A slider step (Threshold already set): the preview binarised again at Threshold.
void previewThreshold(TBitmap& preview);

// "ok": GreyMatrix binarised in place at Threshold and written into the result picture.
void applyThreshold(TBitmap& result);

}  // namespace greylab
