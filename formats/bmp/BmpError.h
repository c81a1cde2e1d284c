#pragma once
// Every damage the decoder finds ends here, so all its texts share one opening that says
// which kind of file was refused, followed by what is wrong with it.

#include <string>

#include "formats/PictureFormatError.h"

namespace greylab::formats::detail::bmp {

inline constexpr const char* kNotValid = "Bitmap image is not valid";

[[noreturn]] inline void failInvalid(const std::string& reason) {
    throw PictureFormatError(std::string(kNotValid) + ": " + reason);
}

// A file too short to hold even the file header, or a read that failed.
[[noreturn]] inline void failRead() { failStreamRead(); }

}  // namespace greylab::formats::detail::bmp
