#pragma once
// "Grey Tone", once its refusal has been checked (Refusals.h): every pixel of the source
// picture, averaged, into the result picture and GreyMatrix; the grey tone is then made.

#include "platform/graphics/TBitmap.h"

namespace greylab {

// `source` may be `result` itself (greylab-batch converts in place when the picture as
// loaded is not needed again). The walk is bounded by all three sizes.
void makeGreyTone(const TBitmap& source, TBitmap& result);

}  // namespace greylab
