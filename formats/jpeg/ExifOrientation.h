#pragma once
// The orientation a camera recorded in a JPEG's EXIF block, read with libexif.

#include <cstddef>
#include <cstdint>

namespace greylab::formats::detail {

// The EXIF orientation (1 to 8) in an APP1 segment's payload ("Exif\0\0" and a TIFF
// structure); 1, upright, when the segment is not EXIF, has no orientation, or holds a
// value outside 1 to 8.
int exifOrientation(const std::uint8_t* payload, std::size_t size);

}  // namespace greylab::formats::detail
