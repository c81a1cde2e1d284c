#include "session/PreviewPreparation.h"

#include <algorithm>

namespace greylab {

void shapePreview(TPicture& preview, ViewSize view, PreparedSize& preparedFor, TPicture& result,
                  TPicture& source) {
    const TBitmap& resultBitmap = result.Bitmap();
    preparedFor = {resultBitmap.Height(), resultBitmap.Width()};
    // Pixels the view cannot show are never looked at, so they are not kept.
    TBitmap& previewBitmap = preview.Bitmap();
    previewBitmap.SetHeight(std::min(resultBitmap.Height(), std::max(view.height, 0)));
    previewBitmap.SetWidth(std::min(resultBitmap.Width(), std::max(view.width, 0)));
    previewBitmap.SetPixelFormat(source.Bitmap().PixelFormat());
}

}  // namespace greylab
