#pragma once
// The orientation a camera recorded in an EXIF block, read with libexif: the one reading of
// it for every format that stores one in such a block (a JPEG's APP1 segment, a PNG's eXIf
// chunk, a WebP's EXIF chunk).

#include <cstddef>
#include <cstdint>
#include <span>

namespace greylab::formats::detail {

// An EXIF block is read up to this many bytes, JPEG's own limit for one (an APP1 segment
// holds at most 65533): the orientation stands in the first directory, near the start.
inline constexpr std::size_t kExifBlockCap = 65536;

// The EXIF orientation (1 to 8) of a block that is a TIFF structure ("II*\0" or "MM\0*"),
// bare as PNG and WebP store it, or after "Exif\0\0" as a JPEG's APP1 segment (and some WebP
// writers) hold it; 1, upright, when the block is neither, has no orientation, or holds a
// value outside 1 to 8. Only the first kExifBlockCap bytes are looked at.
int exifOrientation(std::span<const std::uint8_t> block);

// Whether the block starts with "Exif\0\0", the mark of an EXIF block among a JPEG's APP1
// segments (the others are XMP and the like).
bool startsWithExifHeader(std::span<const std::uint8_t> block);

}  // namespace greylab::formats::detail
