#pragma once
// A secondary window's preview, shaped for the picture in the result view: it takes the
// result picture's height and width, as far as its view can show them from the top-left
// corner, and the source picture's pixel format. `preparedFor` records the whole size. Each
// window's command then fills every pixel (the grey write, or the binarisation at once).
// Asks for no repaint.

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"

namespace greylab {

// The size of a preview's view, in pixels.
struct ViewSize {
    int height = 0;
    int width = 0;
};

void shapePreview(TPicture& preview, ViewSize view, PreparedSize& preparedFor, TPicture& result,
                  TPicture& source);

}  // namespace greylab
