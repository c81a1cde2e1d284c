/*
 * Judges a picture by its claimed width and height alone, returning quietly when both are
 * acceptable and otherwise failing with the sizes in the message.
 */
#include "formats/DecodeOptions.h"

#include <string>

#include "formats/PictureFormatError.h"

namespace greylab::formats {

void checkPictureSize(PictureFormat format, std::uint64_t width, std::uint64_t height,
                      const DecodeOptions& options) {
    if (width == 0 || height == 0)
        failPicture(format, "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels has no pixels");
    // Still needed when maxPixels is kAnyPicturePixels, where the test below refuses nothing:
    // 3000000000 x 1 stops here, because an int could not count that side.
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        failPicture(format, "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels is larger than the limit of " +
                                std::to_string(kMaxPictureSide) + " pixels a side");
    // Each factor is checked first so that the product cannot wrap.
    if (width > options.maxPixels || height > options.maxPixels ||
        width * height > options.maxPixels)
        failPicture(format, "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels is larger than the limit of " +
                                std::to_string(options.maxPixels) + " pixels");
}

}  // namespace greylab::formats
