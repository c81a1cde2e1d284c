#include "session/PreviewPreparation.h"

#include <algorithm>

namespace greylab {

void shapePreview(TBitmap& preview, int viewHeight, int viewWidth, PreparedSize& preparedFor,
                  const TBitmap& result, const TBitmap& source) {
    preparedFor = {result.Height(), result.Width()};
    // Pixels the view cannot show are never looked at, so they are not kept.
    preview.SetHeight(std::min(result.Height(), std::max(viewHeight, 0)));
    preview.SetWidth(std::min(result.Width(), std::max(viewWidth, 0)));
    preview.SetPixelFormat(source.PixelFormat());
}

}  // namespace greylab
