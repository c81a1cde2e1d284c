#pragma once
// The sentences of the refusals, word for word as the message box shows them, and the
// checks that choose them. A check gives nullptr when the command may go on. The windows
// show the sentence in their message box; greylab-batch prints it for the file.
//
// The spelling "RBG" and the three exclamation marks are the program's own texts, kept as
// they stand.

#include "platform/graphics/TBitmap.h"
#include "session/ImageState.h"

namespace greylab {

inline constexpr const char* kNeedsImage = "You need to load an image first!";
inline constexpr const char* kNeedsGreyTone = "The image needs to be converted to grey tone!";
inline constexpr const char* kOnlyRgb = "Only RBG image is processed!";
inline constexpr const char* kNothingToSave = "There is no image to be saved!!!";

// Grey Tone: no image opened, then a source picture that is not 24-bit. `source()` gives
// the source picture; it is reached only when an image has been opened.
template <class Source>
const char* greyToneRefusal(Source&& source) {
    if (!ImageLoaded) return kNeedsImage;
    if (source().PixelFormat() != pf24bit) return kOnlyRgb;
    return nullptr;
}

// The commands that work on the grey image (Thresholding, Filtering). GreyConverted alone
// decides; ImageLoaded only chooses the sentence.
const char* greyImageRefusal();

// A secondary window whose preview was prepared for another picture than the working one:
// another image was opened while it stayed shown. Its handlers refuse with the sentence
// the command would show, instead of walking pictures of mismatched sizes.
// `preparedFor` is the size the window's preview was prepared for.
const char* staleWindowRefusal(const PreparedSize& preparedFor, const TBitmap& preview,
                               const TBitmap& result);

// "save" with nothing opened.
const char* saveRefusal();

}  // namespace greylab
