#pragma once
// A secondary window's preview, shaped for the picture in the result view: it takes the
// result picture's height and width, as far as its view of viewHeight × viewWidth can show
// them from the top-left corner, and the source picture's pixel format. `preparedFor`
// records the whole size. Each window's command then fills every pixel (the grey write, or
// the binarisation at once). Asks for no repaint.

#include "platform/graphics/TBitmap.h"
#include "session/ImageState.h"

namespace greylab {

void shapePreview(TBitmap& preview, int viewHeight, int viewWidth, PreparedSize& preparedFor,
                  const TBitmap& result, const TBitmap& source);

}  // namespace greylab
