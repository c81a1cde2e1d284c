/*
 * Gives a bitmap's rows as blue, green, red bytes whatever its depth. A 24-bit row is returned
 * straight from the bitmap, while other depths are unpacked pixel by pixel into one shared buffer,
 * through the palette up to 8 bits and through the colour masks above that. A converted row is
 * therefore valid only until the next call of row().
 */
#include "platform/graphics/BgrRows.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace greylab {

namespace {

// Masks set on the bitmap win. Otherwise 16-bit pixels are read as five bits a channel and the
// rest as eight.
ColorMasks effectiveMasks(const TBitmap& bitmap) {
    if (bitmap.Masks() != ColorMasks{}) return bitmap.Masks();
    if (bitmap.BitsPerPixel() == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

// A channel's value scaled from its mask to 0 … 255.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // An absent channel reads as 0; going on would shift by 32 and divide by zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // With mask 0x03E0 the shift is 5 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131,
    // and 31 gives exactly 255.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / max);
}

std::uint32_t pixelAt(const std::uint8_t* row, std::size_t x, int bits) {
    const auto byte = [row](std::size_t at) { return static_cast<std::uint32_t>(row[at]); };
    switch (bits) {
        case 1:
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            return (byte(x / 8) >> (7 - x % 8)) & 1u;
        case 4:
            // An even x takes the high half of the byte.
            return (byte(x / 2) >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
        case 8:
            return byte(x);
        case 16:
            return byte(2 * x) | (byte(2 * x + 1) << 8);
        default:
            return byte(4 * x) | (byte(4 * x + 1) << 8) | (byte(4 * x + 2) << 16) |
                   (byte(4 * x + 3) << 24);
    }
}

}  // namespace

BgrRowsOf::BgrRowsOf(const TBitmap& bitmap, int width)
    : bitmap_(bitmap), masks_(effectiveMasks(bitmap)) {
    // A negative width asks for the whole row; a larger one than the bitmap's is cut to fit.
    const int wanted = width < 0 ? bitmap.Width() : std::min(width, bitmap.Width());
    if (bitmap.PixelFormat() != pf24bit && wanted > 0)
        converted_.resize(3 * static_cast<std::size_t>(wanted));
}

const std::uint8_t* BgrRowsOf::row(int y) {
    const std::uint8_t* stored = bitmap_.ScanLine(y);
    // An empty buffer marks a row that needs no conversion: the bitmap is 24-bit or no pixels are
    // wanted.
    if (converted_.empty()) return stored;
    const int bits = bitmap_.BitsPerPixel();
    const auto& palette = bitmap_.Palette();
    const std::size_t width = converted_.size() / 3;
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixelAt(stored, x, bits);
        std::uint8_t* out = converted_.data() + 3 * x;
        if (bits <= 8) {
            // A pixel may hold an index beyond a short palette, which gets the default colour
            // instead of a read past the end.
            const TRGBQuad colour = p < palette.size() ? palette[p] : TRGBQuad{};
            out[0] = colour.rgbBlue;
            out[1] = colour.rgbGreen;
            out[2] = colour.rgbRed;
        } else {
            out[0] = channel(p, masks_.blue);
            out[1] = channel(p, masks_.green);
            out[2] = channel(p, masks_.red);
        }
    }
    return converted_.data();
}

}  // namespace greylab
