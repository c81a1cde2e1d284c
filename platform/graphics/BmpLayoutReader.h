#pragma once
// Reads and checks the headers, masks and colour table of a BMP file: everything before
// the pixel data. The result's sizes are consistent with each other and with the file, so
// the pixel readers only have to check that their data are long enough.

#include <cstdint>
#include <span>

#include "platform/graphics/BmpFormat.h"

namespace greylab::bmp {

// `file` holds at least the 14-byte file header and begins with "BM". Fails with
// EInvalidGraphic, saying what is wrong, on any header the pixel readers could not trust.
Layout readLayout(std::span<const std::uint8_t> file);

}  // namespace greylab::bmp
