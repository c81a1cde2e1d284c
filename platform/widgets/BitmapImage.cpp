#include "platform/widgets/BitmapImage.h"

#include <algorithm>
#include <bit>

namespace greylab {

namespace {

QRgb paletteColour(const TBitmap& bitmap, unsigned index) {
    const auto& palette = bitmap.Palette();
    if (index >= palette.size()) return qRgb(0, 0, 0);
    const TRGBQuad& q = palette[index];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The value of a channel scaled to 0 … 255 from its mask.
int channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255u / max);
}

ColorMasks effectiveMasks(const TBitmap& bitmap) {
    if (bitmap.Masks() != ColorMasks{}) return bitmap.Masks();
    if (bitmap.BitsPerPixel() == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
}

std::uint32_t pixelAt(const std::uint8_t* row, int column, int bits) {
    const auto x = static_cast<std::size_t>(column);
    const auto byte = [row](std::size_t at) { return static_cast<std::uint32_t>(row[at]); };
    switch (bits) {
        case 1:
            return (byte(x / 8) >> (7 - x % 8)) & 1u;
        case 4:
            return (byte(x / 2) >> (x % 2 == 0 ? 4 : 0)) & 0xFu;
        case 8:
            return byte(x);
        case 16:
            return byte(2 * x) | (byte(2 * x + 1) << 8);
        case 32:
            return byte(4 * x) | (byte(4 * x + 1) << 8) | (byte(4 * x + 2) << 16) |
                   (byte(4 * x + 3) << 24);
        default:
            return 0;
    }
}

}  // namespace

QImage visibleImage(const TBitmap& bitmap, QSize visible) {
    const int w = std::min(bitmap.Width(), visible.width());
    const int h = std::min(bitmap.Height(), visible.height());
    if (w <= 0 || h <= 0) return {};

    const int bits = bitmap.BitsPerPixel();
    const auto stride = static_cast<qsizetype>(bitmap.Stride());
    if (bitmap.PixelFormat() == pf24bit)
        return QImage(bitmap.ScanLine(0), w, h, stride, QImage::Format_BGR888);

    QImage image(w, h, QImage::Format_RGB32);
    const bool indexed = bits <= 8;
    const ColorMasks masks = effectiveMasks(bitmap);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixelAt(row, x, bits);
            out[x] = indexed ? paletteColour(bitmap, p)
                             : qRgb(channel(p, masks.red), channel(p, masks.green),
                                    channel(p, masks.blue));
        }
    }
    return image;
}

}  // namespace greylab
