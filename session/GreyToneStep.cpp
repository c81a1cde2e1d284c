#include "session/GreyToneStep.h"

#include <utility>

#include "imaging/GreyTone.h"
#include "session/Refusals.h"

namespace greylab {

Refusal makeGreyTone(ImageState& state, TPicture& source, TPicture& result) {
    if (const Refusal refusal = greyToneRefusal(state, source)) return refusal;
    ByteMatrix& grey = state.WritableGreyMatrix();
    if (&source == &result)
        greyToneInPlace(result.Bitmap().Rows24(), grey);
    else
        greyTone(std::as_const(source.Bitmap()).Rows24(), result.Bitmap().Rows24(), grey);
    state.GreyConverted = true;
    return {};
}

}  // namespace greylab
