#pragma once
// A device-independent bitmap in BMP layout: rows of `Stride()` bytes (a multiple of 4),
// row 0 at the top, pixels at the bitmap's own depth. A 24-bit row holds blue, green, red
// per pixel followed by filler bytes. Setting the height, the width or the pixel format to
// a new value changes the bitmap and notifies its owner; setting the value it already has
// does nothing. Pixel memory is given back at such a change and taken when rows are first
// reached after it, so a preview that is given a new height, width and format allocates
// only once. What the bitmap holds is a formats::BmpPicture, the form the BMP codec
// decodes into and encodes from, so a file's rows become the bitmap's rows without a copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "pixels/PixelRows.h"

namespace greylab {

// The picture's own types, under the names the platform has always given them: pfDevice …
// pf32bit, pfCustom; TRGBQuad; BmpHeaderForm; ColorMasks.
using TPixelFormat = formats::BmpPixelFormat;
using enum formats::BmpPixelFormat;
using TRGBQuad = formats::RgbQuad;
using formats::BmpHeaderForm;
using formats::ColorMasks;

// Bits per pixel of a format (pfDevice stands for the display's 32-bit format), the format
// of a depth read from a file, and the bytes per row (0 when it would overflow).
using formats::bitsPerPixel;
using formats::bmpStride;
using formats::pixelFormatForBits;

// The change callback belongs to the bitmap's owner, not to the picture: copies and moves
// carry the picture only. A new bitmap made by copying or moving has no callback; an
// assigned one keeps its own and calls it, since its picture changed. A moved-from bitmap
// is empty.
class TBitmap {
  public:
    TBitmap() = default;
    // Takes a decoded picture as it is, rows and all, without a copy.
    explicit TBitmap(formats::BmpPicture picture) noexcept : picture_(std::move(picture)) {}
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    TBitmap(TBitmap&& other) noexcept;
    TBitmap& operator=(TBitmap&& other) noexcept;

    int Height() const noexcept { return picture_.height; }
    int Width() const noexcept { return picture_.width; }
    TPixelFormat PixelFormat() const noexcept { return picture_.format; }
    bool Empty() const noexcept { return picture_.empty(); }
    int BitsPerPixel() const noexcept { return picture_.bitsPerPixel(); }
    std::size_t Stride() const noexcept { return picture_.stride(); }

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

    const std::vector<TRGBQuad>& Palette() const noexcept { return picture_.palette; }
    void SetPalette(std::vector<TRGBQuad> palette) { picture_.palette = std::move(palette); }
    BmpHeaderForm HeaderForm() const noexcept { return picture_.headerForm; }
    void SetHeaderForm(BmpHeaderForm form) noexcept { picture_.headerForm = form; }
    const ColorMasks& Masks() const noexcept { return picture_.masks; }
    void SetMasks(const ColorMasks& masks) noexcept { picture_.masks = masks; }

    // Everything the bitmap holds, as formats' BMP codec writes it. Rows that have not been
    // reached since the last change of shape are not made here: the picture then has none,
    // which reads as zero bytes, as the rows would be.
    const formats::BmpPicture& Contents() const noexcept { return picture_; }

    // Called after every real change of size or format (a view repaints then).
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  private:
    // Takes the picture of `other` (everything but the callback); `other` is left empty.
    void takePicture(TBitmap& other) noexcept;
    // A change of shape: the rows go, to be made again when next reached.
    void reshaped();
    void changed();
    void ensurePixels() const;
    void checkRow(int row) const;

    // Rows are made on first use after a change of shape; `mutable` so that a const bitmap
    // can be read before it has ever been written.
    mutable formats::BmpPicture picture_;
    std::function<void()> onChange_;
};

}  // namespace greylab
