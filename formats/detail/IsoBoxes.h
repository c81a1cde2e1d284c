#pragma once
// The box structure HEIF and the JPEG XL container share (ISO base media file format):
// a size, a four-letter type, then the payload, one box after another.

#include <cstdint>
#include <span>

#include "formats/PictureFormat.h"

namespace greylab::formats::detail {

// Fails "<format>: file is truncated" unless every top-level box lies within the bytes,
// so that no library is asked to read what a box only claims to hold.
void checkTopLevelBoxes(PictureFormat format, std::span<const std::uint8_t> file);

}  // namespace greylab::formats::detail
