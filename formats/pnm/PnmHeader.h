#pragma once
// The header of a netpbm picture, every kind: plain and raw bitmaps (P1, P4), greymaps
// (P2, P5) and pixmaps (P3, P6), and PAM (P7) of the grey, black-and-white and RGB tuple
// types, with or without alpha. Comments are read where netpbm reads them: from "#" to the
// end of the line, taken as the line's end, anywhere before the raster and anywhere in a
// plain raster. A stream of several pictures is read up to the end of the first.

#include <cstdint>

#include "formats/DecodeOptions.h"
#include "formats/detail/ByteInput.h"

namespace greylab::formats::detail {

enum class PnmRaster {
    PlainBits,     // P1: a "0" or "1" a pixel, 1 black
    PackedBits,    // P4: eight pixels a byte, first in the high bit, 1 black
    PlainNumbers,  // P2, P3: decimal samples
    Binary,        // P5, P6, P7: one byte a sample up to maxval 255, else two, high first
};

struct PnmHeader {
    PnmRaster raster = PnmRaster::Binary;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 255;  // 1 for bitmaps
    int depth = 1;               // samples a pixel
    bool colour = false;         // red, green, blue; else grey
    bool alpha = false;          // the last sample is alpha

    std::uint64_t samplesPerRow() const { return std::uint64_t(width) * std::uint64_t(depth); }
};

// Reads from where the input stands and leaves it at the raster's first byte. The size is
// checked against the options, and against the bytes the input has left when it knows.
PnmHeader readPnmHeader(ByteInput& input, const DecodeOptions& options);

// Like ByteInput::get, with a comment read as the end of its line.
int getPnmChar(ByteInput& input);

bool isPnmSpace(int c);

// The first character after white space and comments; a file that ends first is truncated.
int nextPnmCharAfterSpace(ByteInput& input);

}  // namespace greylab::formats::detail
