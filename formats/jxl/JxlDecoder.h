#pragma once
// Whole-picture JPEG XL decoding on libjxl: a bare codestream or the container, grey or
// colour, 8 to 16 bits (and floating point, as libjxl renders it to 16 bits), with alpha
// laid over white and the picture's orientation applied. An animation gives its first
// frame.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeJxl(std::span<const std::uint8_t> file, RowSink& sink,
                      const DecodeOptions& options);

}  // namespace greylab::formats::detail
