#pragma once
// A device-independent bitmap in BMP layout: rows of `Stride()` bytes (a multiple of 4),
// row 0 at the top, pixels at the bitmap's own depth. A 24-bit row holds blue, green, red
// per pixel followed by filler bytes. Setting the height, the width or the pixel format to
// a new value changes the bitmap and notifies its owner; setting the value it already has
// does nothing. Pixel memory is taken when rows are first reached after such a change,
// so a preview that is given a new height, width and format allocates only once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pixels/LargeBuffer.h"
#include "pixels/PixelRows.h"

namespace greylab {

enum TPixelFormat {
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

struct TRGBQuad {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// The form of the BMP information header the bitmap came from and is written back in.
enum class BmpHeaderForm {
    Core,  // the 12-byte header with 3-byte palette entries
    Info,  // the 40-byte header (later, longer forms are written as this one)
};

// Channel masks of a 16- or 32-bit bitmap; all zero means the format's default layout
// (5-5-5 for 16 bits, 8-8-8 for 32 bits).
struct ColorMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    friend bool operator==(const ColorMasks&, const ColorMasks&) = default;
};

// Bits per pixel of a format; pfDevice stands for the display's 32-bit format.
int bitsPerPixel(TPixelFormat format);
TPixelFormat pixelFormatForBits(int bits, const ColorMasks& masks = {});
// Bytes per row at a width and depth, rounded up to a multiple of 4; 0 when it would overflow.
std::size_t bmpStride(int width, int bitsPerPixel);

// The change callback belongs to the bitmap's owner, not to the picture: copies and moves
// carry the picture only. A new bitmap made by copying or moving has no callback; an
// assigned one keeps its own and calls it, since its picture changed. A moved-from bitmap
// is empty.
class TBitmap {
  public:
    TBitmap() = default;
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;

    int Height() const noexcept { return height_; }
    int Width() const noexcept { return width_; }
    TPixelFormat PixelFormat() const noexcept { return format_; }
    bool Empty() const noexcept { return height_ == 0 || width_ == 0; }
    int BitsPerPixel() const noexcept { return bitsPerPixel(format_); }
    std::size_t Stride() const noexcept { return bmpStride(width_, BitsPerPixel()); }

    void SetHeight(int height);
    void SetWidth(int width);
    void SetPixelFormat(TPixelFormat format);
    // Sets all three with at most one notification; for building a bitmap from a file.
    void SetShape(int width, int height, TPixelFormat format);

    // Row `row` (0 = top). Fails with EInvalidGraphicOperation "Scan line index out of
    // range" outside 0 … Height() − 1. Reaching rows does not notify.
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;

    // All rows at once, for the 24-bit kernels; empty unless the bitmap is 24-bit.
    Bgr24Rows Rows24();
    ConstBgr24Rows Rows24() const;

    const std::vector<TRGBQuad>& Palette() const noexcept { return palette_; }
    void SetPalette(std::vector<TRGBQuad> palette) { palette_ = std::move(palette); }
    BmpHeaderForm HeaderForm() const noexcept { return headerForm_; }
    void SetHeaderForm(BmpHeaderForm form) noexcept { headerForm_ = form; }
    const ColorMasks& Masks() const noexcept { return masks_; }
    void SetMasks(const ColorMasks& masks) noexcept { masks_ = masks; }

    // Called after every real change of size or format (a view repaints then).
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  private:
    // Takes the picture of `other` (everything but the callback); `other` is left empty.
    void takePicture(TBitmap& other) noexcept;
    void changed();
    void ensurePixels() const;
    void checkRow(int row) const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    std::vector<TRGBQuad> palette_;
    BmpHeaderForm headerForm_ = BmpHeaderForm::Info;
    ColorMasks masks_;
    // Pixels are made on first use after a change of shape; `mutable` so that a const
    // bitmap can be read before it has ever been written.
    mutable LargeBuffer pixels_;
    mutable bool pixelsStale_ = true;
    std::function<void()> onChange_;
};

}  // namespace greylab
