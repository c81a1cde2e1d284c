#include "session/Refusals.h"

namespace greylab {

const char* greyImageRefusal() {
    if (GreyConverted) return nullptr;
    return ImageLoaded ? kNeedsGreyTone : kNeedsImage;
}

const char* staleWindowRefusal(const PreparedSize& preparedFor, const TBitmap& preview,
                               const TBitmap& result) {
    const bool matches =
        GreyConverted && result.PixelFormat() == pf24bit && preview.PixelFormat() == pf24bit &&
        preparedFor.height == result.Height() && preparedFor.width == result.Width() &&
        GreyMatrix.rows() == result.Height() && GreyMatrix.cols() == result.Width();
    return matches ? nullptr : kNeedsGreyTone;
}

const char* saveRefusal() { return ImageLoaded ? nullptr : kNothingToSave; }

}  // namespace greylab
