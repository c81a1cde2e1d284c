#pragma once
// A picture read whole, given row by row: how the files that no row reader takes (WebP,
// HEIF, GIF, JPEG XL, a BMP that is not 24-bit) go through the same loop of row stages and
// the same writers as every other file.

#include <memory>

#include "formats/PictureRowReader.h"
#include "picturefiles/AnyPictureFile.h"

namespace greylab {

// The rows of `picture`, 24-bit (other depths converted as a view paints them), with the
// picture's own format; a BMP copy of it keeps the bitmap's header form. The picture must
// outlive the reader.
std::unique_ptr<formats::PictureRowReader> heldPictureRows(const LoadedPicture& picture);

}  // namespace greylab
