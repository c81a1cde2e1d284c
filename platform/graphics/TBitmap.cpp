/*
 * Keeps a picture's shape and its pixel rows apart: a change of height, width or format drops the
 * rows and notifies, and ScanLine or Rows24 makes them again when they are reached. Copies and
 * moves go through the picture alone and leave the callback where it is. Const access may create
 * the rows too, and no lock is taken here.
 */
#include "platform/graphics/TBitmap.h"

#include <cstring>
#include <utility>

#include "platform/graphics/Exceptions.h"
#include "platform/graphics/FormatFailures.h"

namespace greylab {

TBitmap::TBitmap(const TBitmap& other) {
    const formats::BmpPicture& from = other.picture_;
    picture_.width = from.width;
    picture_.height = from.height;
    picture_.format = from.format;
    picture_.palette = from.palette;
    picture_.headerForm = from.headerForm;
    picture_.masks = from.masks;
    // A source without rows passes on its shape only; the copy makes its own rows when first
    // reached.
    if (from.hasRows()) {
        // Every byte is copied over, filler included, into a block of the same owner's.
        picture_.pixels = from.pixels.alike(from.pixels.size(), LargeBuffer::Contents::Unspecified);
        std::memcpy(picture_.pixels.data(), from.pixels.data(), from.pixels.size());
    }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this bitmap as it was, with no
        // notification.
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
        // Runs inside a noexcept operator, so the callback must not throw.
        changed();
    }
    return *this;
}

void TBitmap::takePicture(TBitmap& other) noexcept {
    picture_ = std::exchange(other.picture_, formats::BmpPicture());
}

void TBitmap::SetHeight(int height) {
    // Clamped before the comparison, so SetHeight(-5) on a bitmap of height 0 returns without
    // notifying.
    if (height < 0) height = 0;
    if (height == picture_.height) return;
    picture_.height = height;
    reshaped();
}

void TBitmap::SetWidth(int width) {
    if (width < 0) width = 0;
    if (width == picture_.width) return;
    picture_.width = width;
    reshaped();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == picture_.format) return;
    picture_.format = format;
    reshaped();
}

void TBitmap::SetShape(int width, int height, TPixelFormat format) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == picture_.width && height == picture_.height && format == picture_.format) return;
    // All three are stored before the one notification, so the callback never sees a half-changed
    // shape.
    picture_.width = width;
    picture_.height = height;
    picture_.format = format;
    reshaped();
}

void TBitmap::reshaped() {
    // Dropped before the callback runs, so a row read inside it already has the new shape.
    picture_.pixels = LargeBuffer();
    changed();
}

void TBitmap::changed() {
    if (onChange_) onChange_();
}

void TBitmap::ensurePixels() const {
    if (!picture_.hasRows()) withPlatformFailures([this] { picture_.makeRows(); });
}

void TBitmap::checkRow(int row) const {
    if (row < 0 || row >= picture_.height)
        throw EInvalidGraphicOperation("Scan line index out of range");
}

std::uint8_t* TBitmap::ScanLine(int row) {
    // Checked first, so a bad index allocates nothing; at height 0 every index fails.
    checkRow(row);
    ensurePixels();
    return picture_.row(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
    checkRow(row);
    ensurePixels();
    return picture_.row(row);
}

Bgr24Rows TBitmap::Rows24() {
    // The Empty() test must precede ScanLine(0), which throws when the height is 0.
    if (picture_.format != pf24bit || Empty()) return {};
    return {ScanLine(0), static_cast<std::ptrdiff_t>(Stride()), picture_.height, picture_.width};
}

ConstBgr24Rows TBitmap::Rows24() const {
    if (picture_.format != pf24bit || Empty()) return {};
    return {ScanLine(0), static_cast<std::ptrdiff_t>(Stride()), picture_.height, picture_.width};
}

}  // namespace greylab
