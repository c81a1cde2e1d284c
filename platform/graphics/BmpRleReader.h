#pragma once
// Expands RLE8 and RLE4 pixel data into plain 8- and 4-bit rows.

#include <cstdint>
#include <span>

#include "platform/graphics/BmpFormat.h"

namespace greylab::bmp {

// `bitmap` is already shaped for `layout` with all pixels at index 0; pixels the data never
// write (skipped by a delta, or left by an early end of line or of bitmap) stay so.
// Fails with EInvalidGraphic when the data are damaged.
void readRlePixels(std::span<const std::uint8_t> data, const Layout& layout, TBitmap& bitmap);

}  // namespace greylab::bmp
