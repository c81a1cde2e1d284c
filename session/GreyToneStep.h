#pragma once
// "Grey Tone": every pixel of the source picture, averaged, into the result picture and
// GreyMatrix; the grey tone is then made.

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Refusal.h"

namespace greylab {

// Refused as greyToneRefusal says (Refusals.h). `source` may be `result` itself
// (greylab-batch converts in place when the picture as loaded is not needed again). The
// walk is bounded by all three sizes.
Refusal makeGreyTone(ImageState& state, TPicture& source, TPicture& result);

}  // namespace greylab
