#pragma once
// One maker per written format; the checks common to all are done by makeEncoder.

#include <memory>

#include "formats/PictureEncoder.h"

namespace greylab::formats::detail {

std::unique_ptr<PictureEncoder> makePngEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink);
std::unique_ptr<PictureEncoder> makeJpegEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink);
std::unique_ptr<PictureEncoder> makeTiffEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink);
std::unique_ptr<PictureEncoder> makeWebpEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink);
// HEIF written as AVIF.
std::unique_ptr<PictureEncoder> makeAvifEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink);
std::unique_ptr<PictureEncoder> makeTiffEncoder(int width, int height, const EncodeOptions& options,
                                                PositionedSink place);
std::unique_ptr<PictureEncoder> makePnmEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink);

// The samples a file stores for one row: the first channel for grey, red, green, blue
// otherwise.
void storedSamples(const std::uint8_t* bgr, int width, bool grey, std::uint8_t* samples);

}  // namespace greylab::formats::detail
