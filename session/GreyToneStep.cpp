#include "session/GreyToneStep.h"

#include "imaging/GreyTone.h"
#include "session/FilterSteps.h"
#include "session/ImageState.h"

namespace greylab {

void makeGreyTone(const TBitmap& source, TBitmap& result) {
    evaluatePendingSelection();
    if (&source == &result)
        greyToneInPlace(result.Rows24(), GreyMatrix);
    else
        greyTone(source.Rows24(), result.Rows24(), GreyMatrix);
    GreyConverted = true;
}

}  // namespace greylab
