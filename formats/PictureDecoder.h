#pragma once
// Decodes a whole picture file held in memory (a file read whole, or standard input read
// whole) of any format the library reads: PNG, JPEG, TIFF, PNM, WebP, HEIF (HEIC and
// AVIF), GIF and JPEG XL. The format is told by the content. Every picture is delivered as 8-bit
// blue, green, red rows; see formats/detail/SampleConversion.h for the exact conversions.

#include <cstdint>
#include <span>

#include "formats/BgrPicture.h"
#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"

namespace greylab::formats {

// Into the caller's rows. Throws PictureFormatError for an unknown, unsupported, damaged
// or oversized file (BMP files included: greylab's own BMP codec reads those); the sink
// may have been started and partly written by then.
PictureInfo decodePicture(std::span<const std::uint8_t> file, RowSink& sink,
                          const DecodeOptions& options = {});

// Into a picture of its own.
BgrPicture decodeBgrPicture(std::span<const std::uint8_t> file, const DecodeOptions& options = {});

}  // namespace greylab::formats
