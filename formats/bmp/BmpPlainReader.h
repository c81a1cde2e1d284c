#pragma once
// Copies uncompressed (and bit-field) pixel rows out of a file, keeping their bytes as
// they are.

#include <cstdint>
#include <span>

#include "formats/bmp/BmpFormat.h"

namespace greylab::formats::detail::bmp {

// Fails with PictureFormatError (Kind::Invalid) when `data` (the file from the pixel
// offset on) is too short for the rows `layout` describes. Called before the rows are made,
// so a file cannot ask for more memory than it has bytes.
void requirePlainPixels(std::span<const std::uint8_t> data, const Layout& layout);

// Copies the rows into `picture`, shaped for `layout` with its rows made, turning bottom-up
// files the right way up; the picture's filler bytes stay zero. Fails when a pixel uses a
// colour that the colour table does not have.
void readPlainPixels(std::span<const std::uint8_t> data, const Layout& layout, BmpPicture& picture);

}  // namespace greylab::formats::detail::bmp
