#pragma once
// Whole-picture TIFF decoding on libtiff: the first picture of the file, grey (1 to 16
// bits), palette (1 to 8 bits), RGB (8 or 16 bits), each with or without alpha, in
// strips or tiles, samples interleaved or in separate planes, with any compression libtiff
// was built with (JPEG-in-TIFF included), put upright as its Orientation tag says.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeTiff(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options);

}  // namespace greylab::formats::detail
