#pragma once
// Files of the formats greylab reads whole (JPEG XL, HEIF, WebP, GIF) for the format tests
// and the fuzzer's seeds: JPEG XL, AVIF and WebP through their libraries' writing side
// (with a CMYK profile made by Little CMS), and by hand what those libraries do not write:
// a GIF of a wide LZW code size and an AVIF image sequence without a still picture.

#include <cstdint>
#include <vector>

namespace greylab::formats::test {

using Bytes = std::vector<std::uint8_t>;

// --- JPEG XL -----------------------------------------------------------------------------

enum class JxlExtra { Alpha, Black, Spot, Depth, Thermal, Optional };

// Lossless, every colour pixel kGreyLevel on each channel. The extra channels are 8-bit:
// alpha opaque; black and spot channels full (255) on the left half of the picture and 0
// on the right; the others ramps that change nothing of the picture's look. A spot channel
// is pure red. `layers` above 1 adds layers of black over the first, replacing nothing.
struct JxlRecipe {
    int width = 16;
    int height = 16;
    std::vector<JxlExtra> extras;
    int layers = 1;
    bool cmykProfile = false;  // a CMYK ICC profile instead of sRGB
};

inline constexpr std::uint8_t kGreyLevel = 200;

Bytes buildJxl(const JxlRecipe& recipe);

// --- AVIF, WebP --------------------------------------------------------------------------

// An AVIF of a ramp (or of one colour, a few hundred bytes whatever its size) at quality
// 90, 8 bits in 4:4:4 or 10 bits in 4:2:2, with or without alpha (opaque).
Bytes buildAvif(int width, int height, int bits, bool alpha, bool flat = false);
// A grid AVIF of columns x rows copies of a one-picture AVIF such as buildAvif writes, all
// its tiles pointing at the one picture's data: a picture of any size in a few kilobytes.
// The output is the tiles' whole area unless a width and height are given.
Bytes avifGrid(const Bytes& tile, int columns, int rows, std::uint32_t outputWidth = 0,
               std::uint32_t outputHeight = 0);
// A WebP of a ramp, lossy or lossless, with or without alpha.
Bytes buildWebp(int width, int height, bool lossless, bool alpha);

// --- By hand -----------------------------------------------------------------------------

// A GIF89a of width x height pixels, all colour 0 of a two-colour table, whose picture data
// starts with LZW code size `codeSize`: a clear code, one literal code a pixel and the end
// code, each of codeSize + 1 bits (at most 12), packed in sub-blocks; then the trailer.
Bytes gifWithCodeSize(int codeSize, int width, int height);
// An AVIF image sequence as such files begin: brand 'avis' and a movie box, and no 'meta'
// box, so no still picture.
Bytes avifSequenceWithoutStill();

}  // namespace greylab::formats::test
