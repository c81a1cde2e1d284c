#pragma once
// A picture whose file stores it turned or mirrored (a JPEG's EXIF orientation), given
// upright, top row first, without holding it: the stored rows are set aside in a spill
// file, laid out so that each band of upright rows is read back with one positioned read.
// Orientations are the EXIF values 2 to 8 (formats/detail/Orientation.h).

#include <memory>

#include "formats/PictureRowReader.h"

namespace greylab::formats::detail {

// `stored` gives the rows as the file stores them; the reader it becomes gives the upright
// picture, with `stored`'s format and kind and the upright sizes.
std::unique_ptr<PictureRowReader> turnThroughSpill(std::unique_ptr<PictureRowReader> stored,
                                                   int orientation);

}  // namespace greylab::formats::detail
