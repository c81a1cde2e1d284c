#pragma once
// Expands RLE8 and RLE4 pixel data into plain 8- and 4-bit rows.

#include <cstdint>
#include <span>

#include "formats/bmp/BmpFormat.h"

namespace greylab::formats::detail::bmp {

// `picture` is shaped for `layout` with its rows made, all pixels at index 0; pixels the
// data never write (skipped by a delta, or left by an early end of line or of bitmap) stay
// so. Fails with PictureFormatError (Kind::Invalid) when the data are damaged.
void readRlePixels(std::span<const std::uint8_t> data, const Layout& layout, BmpPicture& picture);

}  // namespace greylab::formats::detail::bmp
