#pragma once
// Copies uncompressed (and bit-field) pixel rows out of a file, keeping their bytes as
// they are.

#include <cstdint>
#include <span>

#include "platform/graphics/BmpFormat.h"

namespace greylab::bmp {

// Fails with EInvalidGraphic when `data` (the file from the pixel offset on) is too short
// for the rows `layout` describes. Called before the bitmap is allocated, so a file cannot
// ask for more memory than it has bytes.
void requirePlainPixels(std::span<const std::uint8_t> data, const Layout& layout);

// Copies the rows into `bitmap`, already shaped for `layout`, turning bottom-up files the
// right way up; the bitmap's filler bytes stay zero. Fails when a pixel uses a colour that
// the colour table does not have.
void readPlainPixels(std::span<const std::uint8_t> data, const Layout& layout, TBitmap& bitmap);

}  // namespace greylab::bmp
