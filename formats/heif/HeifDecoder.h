#pragma once
// Whole-picture HEIF decoding on libheif: the primary picture of a HEIC (HEVC) or AVIF
// (AV1) file at 8 to 16 bits, with alpha laid over white, turned and mirrored upright as
// its rotation and mirror properties say (as a JPEG's EXIF orientation is applied).

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeHeif(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options);

}  // namespace greylab::formats::detail
