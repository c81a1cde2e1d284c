#pragma once
// The numbers of the BMP file format shared by the reader and the writer, and the layout
// that the header reader hands to the pixel readers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bmp/BmpPicture.h"

namespace greylab::formats::detail::bmp {

inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kCoreHeaderSize = 12;
inline constexpr std::size_t kInfoHeaderSize = 40;
// The 64-byte header is OS/2's second form: the 40-byte layout with its own meaning for
// compression codes 3 and 4.
inline constexpr std::size_t kOs2HeaderSize = 64;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// What the headers say about the pixels, checked against each other and the file length.
struct Layout {
    int width = 0;
    int height = 0;        // always positive
    bool topDown = false;  // rows stored top row first
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    BmpHeaderForm headerForm = BmpHeaderForm::Info;
    std::vector<RgbQuad> palette;  // only for 1, 4 and 8 bits per pixel
    ColorMasks masks;              // all zero for the default layout
    std::size_t pixelOffset = 0;   // where the pixel data begin, inside the file
    std::size_t rowBytes = 0;      // bytes that hold pixels in a row, filler excluded
    std::size_t stride = 0;        // bytes per stored row, a multiple of 4
};

}  // namespace greylab::formats::detail::bmp
