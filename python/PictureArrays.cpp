/*
 * Copies pictures row by row between the arrays' red, green, blue order and the bitmap's blue,
 * green, red. Colour is a swap of the outer two bytes of each pixel; grey values are spread over
 * three channels on the way in and taken from the first channel on the way out. Output buffers
 * belong to the caller and are packed without row padding; their size is not checked here.
 */
#include "python/PictureArrays.h"

#include <cstddef>

#include "platform/graphics/BgrRows.h"
#include "session/RowChain.h"
#include "session/StepPlan.h"

namespace greylab::python {

namespace {
// Widens before multiplying: 3 × 40000 × 40000 bytes would overflow an int.
std::size_t cells(int count) { return static_cast<std::size_t>(count); }

// The bitmap's rows, written by a chain where they lie.
class BitmapRows final : public ChainRowSink {
  public:
    explicit BitmapRows(TBitmap& bitmap) : bitmap_(bitmap) {}
    std::uint8_t* rowFor(int row) override { return bitmap_.ScanLine(row); }
    void finished(int /*row*/) override {}

  private:
    TBitmap& bitmap_;
};

}  // namespace

// Red, green, blue pixels from blue, green, red ones, or the other way round.
void swapRedAndBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t width) {
    // The two rows must not be the same memory: 10, 20, 30 swapped in place would end as 30, 20,
    // 30, since the first byte is overwritten before it is read.
    for (std::size_t x = 0; x < width; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
    }
}

void bgrOfPixelRow(const std::uint8_t* from, int channels, std::uint8_t* bgr, std::size_t width) {
    if (channels != 1) {
        swapRedAndBlue(from, bgr, width);
        return;
    }
    for (std::size_t x = 0; x < width; ++x) bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = from[x];
}

TBitmap bitmapOfPixels(const PixelArray& pixels) {
    TBitmap bitmap;
    bitmap.SetShape(pixels.width, pixels.height, pf24bit);
    if (pixels.channels == 1) {
        // Grey values become grey pixels as every step writes them.
        BitmapRows rows(bitmap);
        // An empty step list, so the chain only turns grey values into BGR rows, straight into the
        // bitmap through BitmapRows.
        RowChain chain(pixels.width, pixels.height, planOnGreyImage({}), RowChain::Output::Bgr24,
                       rows);
        for (int y = 0; y < pixels.height; ++y) chain.pushGrey(pixels.row(y));
        return bitmap;
    }
    const std::size_t width = cells(pixels.width);
    for (int y = 0; y < pixels.height; ++y)
        swapRedAndBlue(pixels.row(y), bitmap.ScanLine(y), width);
    return bitmap;
}

void copyRgb(const TBitmap& bitmap, std::uint8_t* rgb) {
    copyRgbRows(bitmap, 0, bitmap.Height(), rgb);
}

void copyRgbRows(const TBitmap& bitmap, int first, int count, std::uint8_t* rgb) {
    BgrRowsOf rows(bitmap);
    const std::size_t width = cells(bitmap.Width());
    // `rgb` begins at row `first`: with width 4 and first = 10, row 12 goes to byte 24.
    for (int k = 0; k < count; ++k)
        swapRedAndBlue(rows.row(first + k), rgb + 3 * width * cells(k), width);
}

void copyGrey(const TBitmap& bitmap, std::uint8_t* grey) {
    BgrRowsOf rows(bitmap);
    const std::size_t width = cells(bitmap.Width());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* from = rows.row(y);
        std::uint8_t* to = grey + width * cells(y);
        for (std::size_t x = 0; x < width; ++x) to[x] = from[3 * x];
    }
}

}  // namespace greylab::python
