#include "session/ThresholdSteps.h"

#include "imaging/Binarise.h"
#include "session/FilterSteps.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"

namespace greylab {

void prepareThresholdPreview(TBitmap& preview, int viewHeight, int viewWidth, const TBitmap& result,
                             const TBitmap& source) {
    shapePreview(preview, viewHeight, viewWidth, ThresholdPreviewPreparedFor, result, source);
    previewThreshold(preview);
}

void previewThreshold(TBitmap& preview) { binarise(GreyMatrix, preview.Rows24(), Threshold); }

void applyThreshold(TBitmap& result) {
    evaluatePendingSelection();
    binariseInPlace(GreyMatrix, result.Rows24(), Threshold);
}

}  // namespace greylab
