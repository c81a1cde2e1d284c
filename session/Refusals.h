#pragma once
// The sentences of the refusals, word for word as the message box shows them, and the
// checks that choose them. Each step calls its own check first (the steps' headers say
// which) and returns the refusal; callers show or print it and never check for themselves.
//
// The spelling "RBG" and the three exclamation marks are the program's own texts, kept as
// they stand.

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Refusal.h"

namespace greylab {

inline constexpr const char* kNeedsImage = "You need to load an image first!";
inline constexpr const char* kNeedsGreyTone = "The image needs to be converted to grey tone!";
inline constexpr const char* kOnlyRgb = "Only RBG image is processed!";
inline constexpr const char* kNothingToSave = "There is no image to be saved!!!";

// Grey Tone: no image opened, then a source picture that is not 24-bit. The source
// picture's bitmap is reached only once an image has been opened.
Refusal greyToneRefusal(const ImageState& state, TPicture& source);

// The steps that work on the grey image (Thresholding, Filtering, and greylab-batch's
// threshold and filter steps). GreyConverted alone decides; ImageLoaded only chooses the
// sentence.
Refusal greyImageRefusal(const ImageState& state);

// A secondary window whose preview was prepared for another picture than the working one:
// another image was opened while it stayed shown. Its handlers refuse with the sentence the
// command would show, instead of walking pictures of mismatched sizes. `preparedFor` is the
// size the window's preview was prepared for.
Refusal staleWindowRefusal(const ImageState& state, const PreparedSize& preparedFor,
                           TPicture& preview, TPicture& result);

// "save" with nothing opened.
Refusal saveRefusal(const ImageState& state);

}  // namespace greylab
