/*
 * Turns the state's flags and the bitmaps' sizes and formats into a refusal sentence, or an empty
 * Refusal when the step may run. The state is only read.
 */
#include "session/Refusals.h"

namespace greylab {

Refusal greyToneRefusal(const ImageState& state, TPicture& source) {
    if (!state.ImageLoaded) return Refusal::Because(kNeedsImage);
    if (source.Bitmap().PixelFormat() != pf24bit) return Refusal::Because(kOnlyRgb);
    return {};
}

Refusal greyImageRefusal(const ImageState& state) {
    if (state.GreyConverted) return {};
    return Refusal::Because(state.ImageLoaded ? kNeedsGreyTone : kNeedsImage);
}

Refusal staleWindowRefusal(const ImageState& state, const PreparedSize& preparedFor,
                           TPicture& preview, TPicture& result) {
    const TBitmap& previewBitmap = preview.Bitmap();
    const TBitmap& resultBitmap = result.Bitmap();
    // The preview's own size is not compared, as its view may cut it: a 600 by 800 result in a 300
    // by 400 view still records 600 by 800. A new picture of equal size is caught by
    // GreyConverted, false until its grey tone is made.
    const bool matches = state.GreyConverted && resultBitmap.PixelFormat() == pf24bit &&
                         previewBitmap.PixelFormat() == pf24bit &&
                         preparedFor.height == resultBitmap.Height() &&
                         preparedFor.width == resultBitmap.Width() &&
                         state.GreyMatrix().rows() == resultBitmap.Height() &&
                         state.GreyMatrix().cols() == resultBitmap.Width();
    return matches ? Refusal() : Refusal::Because(kNeedsGreyTone);
}

Refusal saveRefusal(const ImageState& state) {
    return state.ImageLoaded ? Refusal() : Refusal::Because(kNothingToSave);
}

}  // namespace greylab
