#pragma once
// What the secondary windows share about the main window's pictures: the preview
// preparation, and the check that a shown window still matches the working image.

#include "platform/widgets/TImage.h"

namespace greylab {

// The preview takes the result view's height and width and the source view's pixel format,
// then the grey write of GreyMatrix. Asks for no repaint.
void PreparePreview(TImage& preview);

// True while the working image is still the one the preview was prepared for: the grey tone
// has been made, the result view is 24-bit, and the preview, the result view and both
// matrices have the same size. Opening another image while a secondary window stays shown
// breaks this; its handlers then refuse instead of walking mismatched pictures.
bool PreviewMatchesWorkingImage(TImage& preview);

inline constexpr const char* kNeedsGreyTone = "The image needs to be converted to grey tone!";
inline constexpr const char* kNeedsImage = "You need to load an image first!";

}  // namespace greylab
