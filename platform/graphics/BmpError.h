#pragma once
// Every damage the decoder finds ends here, so all its texts share one opening that says
// which kind of file was refused, followed by what is wrong with it.

#include <string>

#include "platform/graphics/Exceptions.h"

namespace greylab::bmp {

inline constexpr const char* kNotValid = "Bitmap image is not valid";

[[noreturn]] inline void failInvalid(const std::string& reason) {
    throw EInvalidGraphic(std::string(kNotValid) + ": " + reason);
}

}  // namespace greylab::bmp
