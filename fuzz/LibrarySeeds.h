#pragma once
// Seeds for the formats whose files are written by their own Debian libraries (libwebp,
// libheif, giflib, libjxl), which share nothing with greylab's readers of them.

#include <string>

namespace greylab::fuzz {

// Small WebP (lossy, lossless, alpha, animated header), HEIC and AVIF (8 and 10 bits,
// alpha, grids), GIF (transparency, interlacing, a frame off the screen's corner, two
// frames) and JPEG XL (lossless, lossy, grey, alpha, container, layers, extra channels)
// files, into the folder; and the held formats' hostile files of the tests: CMYK and spot
// colour JPEG XL, a GIF of LZW code size 11, an AVIF sequence without a still picture, and
// AVIF grids of a few kilobytes that make large pictures, or show a tile larger than
// themselves.
void writeLibrarySeeds(const std::string& folder);

}  // namespace greylab::fuzz
