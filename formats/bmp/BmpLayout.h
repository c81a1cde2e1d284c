#pragma once
// Reads and checks the headers, masks and colour table of a BMP file: everything before
// the pixel data. The result's sizes are consistent with each other and with the file, so
// the pixel readers only have to check that their data are long enough.

#include <cstdint>
#include <span>

#include "formats/bmp/BmpFormat.h"

namespace greylab::formats::detail::bmp {

// `file` holds at least the 14-byte file header and begins with "BM". Fails with
// PictureFormatError (Kind::Invalid), saying what is wrong, on any header the pixel readers
// could not trust, and on a picture of more than `maxPixels` pixels.
Layout readLayout(std::span<const std::uint8_t> file, std::uint64_t maxPixels);

}  // namespace greylab::formats::detail::bmp
