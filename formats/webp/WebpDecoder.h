#pragma once
// Whole-picture WebP decoding on libwebp: lossy and lossless pictures, with or without
// alpha (laid over white), put upright as the orientation of an EXIF chunk says. Animated
// files are refused by name.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeWebp(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options);

}  // namespace greylab::formats::detail
