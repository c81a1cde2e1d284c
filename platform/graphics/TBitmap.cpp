#include "platform/graphics/TBitmap.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/graphics/Exceptions.h"

namespace greylab {

int bitsPerPixel(TPixelFormat format) {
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

TPixelFormat pixelFormatForBits(int bits, const ColorMasks& masks) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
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
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    if (stride > SIZE_MAX) return 0;
    return static_cast<std::size_t>(stride);
}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      palette_(other.palette_),
      headerForm_(other.headerForm_),
      masks_(other.masks_) {
    if (!other.pixelsStale_ && other.pixels_.size() != 0) {
        pixels_ = LargeBuffer(other.pixels_.size());
        std::memcpy(pixels_.data(), other.pixels_.data(), other.pixels_.size());
        pixelsStale_ = false;
    }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        TBitmap copy(other);
        takePicture(copy);
        changed();
    }
    return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept { takePicture(other); }

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
    if (this != &other) {
        takePicture(other);
        changed();
    }
    return *this;
}

void TBitmap::takePicture(TBitmap& other) noexcept {
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    format_ = std::exchange(other.format_, pfDevice);
    palette_ = std::move(other.palette_);
    other.palette_.clear();
    headerForm_ = std::exchange(other.headerForm_, BmpHeaderForm::Info);
    masks_ = std::exchange(other.masks_, ColorMasks{});
    pixels_ = std::move(other.pixels_);
    pixelsStale_ = std::exchange(other.pixelsStale_, true);
}

void TBitmap::SetHeight(int height) {
    if (height < 0) height = 0;
    if (height == height_) return;
    height_ = height;
    pixelsStale_ = true;
    changed();
}

void TBitmap::SetWidth(int width) {
    if (width < 0) width = 0;
    if (width == width_) return;
    width_ = width;
    pixelsStale_ = true;
    changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == format_) return;
    format_ = format;
    pixelsStale_ = true;
    changed();
}

void TBitmap::SetShape(int width, int height, TPixelFormat format) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == width_ && height == height_ && format == format_) return;
    width_ = width;
    height_ = height;
    format_ = format;
    pixelsStale_ = true;
    changed();
}

void TBitmap::changed() {
    if (onChange_) onChange_();
}

void TBitmap::ensurePixels() const {
    if (!pixelsStale_) return;
    const std::size_t stride = bmpStride(width_, bitsPerPixel(format_));
    const auto rows = static_cast<std::size_t>(height_);
    if (width_ > 0 && (stride == 0 || (rows != 0 && stride > SIZE_MAX / rows)))
        throw EOutOfMemory("Out of memory");
    try {
        pixels_ = LargeBuffer(stride * rows);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    pixelsStale_ = false;
}

void TBitmap::checkRow(int row) const {
    if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
}

std::uint8_t* TBitmap::ScanLine(int row) {
    checkRow(row);
    ensurePixels();
    return pixels_.data() + static_cast<std::size_t>(row) * Stride();
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
    checkRow(row);
    ensurePixels();
    return pixels_.data() + static_cast<std::size_t>(row) * Stride();
}

Bgr24Rows TBitmap::Rows24() {
    if (format_ != pf24bit || Empty()) return {};
    return {ScanLine(0), static_cast<std::ptrdiff_t>(Stride()), height_, width_};
}

ConstBgr24Rows TBitmap::Rows24() const {
    if (format_ != pf24bit || Empty()) return {};
    return {ScanLine(0), static_cast<std::ptrdiff_t>(Stride()), height_, width_};
}

}  // namespace greylab
