#pragma once
// A secondary window's preview takes the result picture's height and width and the source
// picture's pixel format, then the grey write of GreyMatrix. Asks for no repaint.

#include "platform/graphics/TBitmap.h"

namespace greylab {

void preparePreview(TBitmap& preview, const TBitmap& result, const TBitmap& source);

}  // namespace greylab
