#include "session/ThresholdSteps.h"

#include "imaging/Binarise.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"

namespace greylab {

void prepareThresholdPreview(TBitmap& preview, const TBitmap& result, const TBitmap& source) {
    preparePreview(preview, result, source);
    previewThreshold(preview);
}

void previewThreshold(TBitmap& preview) { binarise(GreyMatrix, preview.Rows24(), Threshold); }

void applyThreshold(TBitmap& result) { binariseInPlace(GreyMatrix, result.Rows24(), Threshold); }

}  // namespace greylab
