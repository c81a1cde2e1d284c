#include "session/GreyToneStep.h"

#include <utility>

#include "imaging/GreyTone.h"
#include "session/FilterSteps.h"
#include "session/Refusals.h"

namespace greylab {

Refusal makeGreyTone(ImageState& state, TPicture& source, TPicture& result) {
    if (const Refusal refusal = greyToneRefusal(state, source)) return refusal;
    evaluatePendingSelection(state);
    if (&source == &result)
        greyToneInPlace(result.Bitmap().Rows24(), state.GreyMatrix);
    else
        greyTone(std::as_const(source.Bitmap()).Rows24(), result.Bitmap().Rows24(),
                 state.GreyMatrix);
    state.GreyConverted = true;
    return {};
}

}  // namespace greylab
