#include "formats/PictureFormatError.h"

namespace greylab::formats {

void failPicture(PictureFormat format, const std::string& reason) {
    throw PictureFormatError(std::string(formatName(format)) + ": " + reason);
}

}  // namespace greylab::formats
