#pragma once
// Seeds for the formats whose files are written by their own Debian libraries (libwebp,
// libheif, giflib, libjxl), which share nothing with greylab's readers of them.

#include <string>

namespace greylab::fuzz {

// Small WebP (lossy, lossless, alpha, animated header), HEIC and AVIF (8 and 10 bits,
// alpha), GIF (transparency, interlacing, a frame off the screen's corner, two frames) and
// JPEG XL (lossless, lossy, grey, alpha, container) files, into the folder.
void writeLibrarySeeds(const std::string& folder);

}  // namespace greylab::fuzz
