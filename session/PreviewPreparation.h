#pragma once
// A secondary window's preview, prepared for the picture in the result view: it takes the
// result picture's height and width, as far as its view of viewHeight × viewWidth can show
// them from the top-left corner, and the source picture's pixel format, then the grey write
// of GreyMatrix. `preparedFor` records the whole size. Asks for no repaint.

#include "platform/graphics/TBitmap.h"
#include "session/ImageState.h"

namespace greylab {

void preparePreview(TBitmap& preview, int viewHeight, int viewWidth, PreparedSize& preparedFor,
                    const TBitmap& result, const TBitmap& source);

}  // namespace greylab
