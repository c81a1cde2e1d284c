#pragma once
// Whole-picture GIF decoding on giflib: the first picture of the file (a still GIF's only
// one, an animation's first frame) on the file's logical screen, with transparent pixels
// and the parts of the screen the picture does not cover laid over white.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeGif(std::span<const std::uint8_t> file, RowSink& sink,
                      const DecodeOptions& options);

}  // namespace greylab::formats::detail
