#pragma once
// The segments of a JPEG file before its first scan, walked as libjpeg walks them, so that
// a declared length reaching past the end of the file is refused before the library
// allocates anything for it.

#include <cstdint>
#include <span>

namespace greylab::formats::detail {

// Fails "JPEG: file is truncated" when the file ends inside a segment or before its first
// scan. Other damage is left to libjpeg, which names it.
void checkSegmentLengths(std::span<const std::uint8_t> file);

}  // namespace greylab::formats::detail
