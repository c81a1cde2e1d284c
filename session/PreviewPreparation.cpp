#include "session/PreviewPreparation.h"

#include "imaging/GreyWrite.h"
#include "session/ImageState.h"

namespace greylab {

void preparePreview(TBitmap& preview, const TBitmap& result, const TBitmap& source) {
    preview.SetHeight(result.Height());
    preview.SetWidth(result.Width());
    preview.SetPixelFormat(source.PixelFormat());
    greyWrite(GreyMatrix, preview.Rows24());
}

}  // namespace greylab
