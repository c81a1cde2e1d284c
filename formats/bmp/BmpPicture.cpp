/*
 * Converts between pixel formats and depths, and sizes and allocates a picture's rows. The stride
 * follows from width and format, and makeRows multiplies it by the height, so all three must be
 * set before the rows are made.
 */
#include "formats/bmp/BmpPicture.h"

#include <cstdint>
#include <new>

#include "formats/PictureFormatError.h"

namespace greylab::formats {

int bitsPerPixel(BmpPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pfDevice:
        case pf32bit:
        case pfCustom:
            return 32;
    }
    return 32;
}

BmpPixelFormat pixelFormatForBits(int bits, const ColorMasks& masks) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
            // Alpha takes part in both comparisons, so 5-5-5 masks with alpha give pf16bit unless
            // the caller clears alpha first, as decodeBmp does.
            return (masks == ColorMasks{} || masks == ColorMasks{0x7C00, 0x03E0, 0x001F, 0})
                       ? pf15bit
                       : pf16bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            return pfCustom;
    }
}

std::size_t bmpStride(int width, int bits) {
    if (width <= 0 || bits <= 0) return 0;
    const auto w = static_cast<std::uint64_t>(width);
    const std::uint64_t rowBits = w * static_cast<std::uint64_t>(bits);
    // Rounds up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, hence 3 units or 12 bytes.
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    if (stride > SIZE_MAX) return 0;
    return static_cast<std::size_t>(stride);
}

void BmpPicture::makeRows(BlockPool* blocks) {
    const std::size_t rowBytes = stride();
    const auto rows = static_cast<std::size_t>(height < 0 ? 0 : height);
    // At a positive width a zero stride can only mean that bmpStride overflowed. Dividing SIZE_MAX
    // tests the total size without overflowing it.
    if (width > 0 && (rowBytes == 0 || (rows != 0 && rowBytes > SIZE_MAX / rows)))
        throw PictureFormatError("Out of memory", PictureFormatError::Kind::OutOfMemory);
    try {
        pixels = LargeBuffer(rowBytes * rows, LargeBuffer::Contents::Zeroed, blocks);
    } catch (const std::bad_alloc&) {
        throw PictureFormatError("Out of memory", PictureFormatError::Kind::OutOfMemory);
    }
}

}  // namespace greylab::formats
