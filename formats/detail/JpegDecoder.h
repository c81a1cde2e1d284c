#pragma once
// Whole-picture JPEG decoding on libjpeg-turbo: baseline and progressive, grey and colour,
// turned upright by the EXIF orientation.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeJpeg(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options);

}  // namespace greylab::formats::detail
