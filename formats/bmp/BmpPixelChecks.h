#pragma once
// The one rule that ties pixel values to the colour table: a pixel may only use an entry
// the table has. Shared by the plain and the RLE pixel readers.

#include <cstddef>
#include <string>

#include "formats/bmp/BmpError.h"

namespace greylab::formats::detail::bmp {

[[noreturn]] inline void failColourIndex(int x, int y, unsigned index, std::size_t entries) {
    failInvalid("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") uses colour index " +
                std::to_string(index) + ", past the " + std::to_string(entries) +
                "-entry colour table");
}

}  // namespace greylab::formats::detail::bmp
