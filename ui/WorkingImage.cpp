/*
 * Fills a secondary window's preview from GreyMatrix and later checks that it still fits the main
 * window's pictures, reading both from Form1.
 */
#include "ui/WorkingImage.h"

#include "imaging/GreyWrite.h"
#include "session/ImageState.h"
#include "ui/Unit1.h"

namespace greylab {

void PreparePreview(TImage& preview) {
    TBitmap& bitmap = preview.Picture().Bitmap();
    bitmap.SetHeight(Form1->Image2->Picture().Bitmap().Height());
    bitmap.SetWidth(Form1->Image2->Picture().Bitmap().Width());
    bitmap.SetPixelFormat(Form1->Image1->Picture().Bitmap().PixelFormat());
    // Written last, since the rows must already have their final size and format.
    greyWrite(GreyMatrix, bitmap.Rows24());
}

bool PreviewMatchesWorkingImage(TImage& preview) {
    if (!GreyConverted) return false;
    const TBitmap& result = Form1->Image2->Picture().Bitmap();
    const TBitmap& shown = preview.Picture().Bitmap();
    // Rows pair with height, columns with width: a picture 200 wide and 100 high needs both
    // matrices at 100 by 200.
    return result.PixelFormat() == pf24bit && shown.PixelFormat() == pf24bit &&
           shown.Height() == result.Height() && shown.Width() == result.Width() &&
           GreyMatrix.rows() == result.Height() && GreyMatrix.cols() == result.Width() &&
           FilterMatrix.rows() == result.Height() && FilterMatrix.cols() == result.Width();
}

}  // namespace greylab
