#include "session/GreyToneStep.h"

#include <utility>

#include "session/Refusals.h"
#include "session/WorkingImagePasses.h"

namespace greylab {

Refusal makeGreyTone(ImageState& state, TPicture& source, TPicture& result) {
    if (const Refusal refusal = greyToneRefusal(state, source)) return refusal;
    // The source may be the result itself: each row is read before it is rewritten.
    greyToneIntoWorkingImage(std::as_const(source.Bitmap()).Rows24(), state.WritableGreyMatrix(),
                             result.Bitmap().Rows24());
    state.GreyConverted = true;
    return {};
}

}  // namespace greylab
