#pragma once
// A picture as a BMP file holds it, and as greylab's bitmaps keep it: rows in BMP layout
// (row 0 at the top, `stride()` bytes each, a multiple of 4, filler bytes zero), pixels at
// the picture's own depth, the colour table of a paletted picture, the channel masks of a
// 16- or 32-bit one and the form of header it came from. The BMP decoder returns one and
// the encoder writes one; the platform's bitmap holds one, so no copy is made between them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/LargeBuffer.h"

namespace greylab::formats {

// The depths a picture can have. pfDevice stands for the display's own format and
// pfCustom for one of no standard depth; both are held as 32 bits a pixel. 16 bits come in
// two layouts: pf15bit (5-5-5, the format's default) and pf16bit (any other masks, 5-6-5
// when the picture has none).
enum BmpPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// A colour table entry, with the names the BMP format gives its fields.
struct RgbQuad {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// The form of the BMP information header a picture came from and is written back in.
enum class BmpHeaderForm {
    Core,  // the 12-byte header with 3-byte palette entries
    Info,  // the 40-byte header (later, longer forms are written as this one)
};

// Channel masks of a 16- or 32-bit picture; all zero means the format's default layout
// (5-5-5 for 16 bits, 8-8-8 for 32 bits).
struct ColorMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    friend bool operator==(const ColorMasks&, const ColorMasks&) = default;
};

// Bits per pixel of a format.
int bitsPerPixel(BmpPixelFormat format);
// The format of a depth read from a file: 16 bits are pf15bit unless the masks say otherwise.
BmpPixelFormat pixelFormatForBits(int bits, const ColorMasks& masks = {});
// Bytes per row at a width and depth, rounded up to a multiple of 4; 0 when it would overflow.
std::size_t bmpStride(int width, int bitsPerPixel);

struct BmpPicture {
    int width = 0;
    int height = 0;
    BmpPixelFormat format = pfDevice;
    std::vector<RgbQuad> palette;  // 1, 4 and 8 bits: at most 2^bits entries
    BmpHeaderForm headerForm = BmpHeaderForm::Info;
    ColorMasks masks;
    // height × stride() bytes once the rows are made; none before, which reads as rows of
    // zero bytes (a picture that was only given its shape).
    LargeBuffer pixels;

    bool empty() const noexcept { return width <= 0 || height <= 0; }
    int bitsPerPixel() const noexcept { return formats::bitsPerPixel(format); }
    std::size_t stride() const noexcept { return bmpStride(width, bitsPerPixel()); }
    bool hasRows() const noexcept { return pixels.data() != nullptr; }

    // Makes the rows, every byte zero, from `blocks` when given (pixels/BlockPool.h).
    // PictureFormatError (Kind::OutOfMemory, "Out of memory") when they cannot be had or
    // their size does not fit in memory at all.
    void makeRows(BlockPool* blocks = nullptr);

    // Row y (0 = top) of a picture whose rows are made; y is not checked.
    std::uint8_t* row(int y) noexcept {
        return pixels.data() + static_cast<std::size_t>(y) * stride();
    }
    const std::uint8_t* row(int y) const noexcept {
        return pixels.data() + static_cast<std::size_t>(y) * stride();
    }
};

}  // namespace greylab::formats
