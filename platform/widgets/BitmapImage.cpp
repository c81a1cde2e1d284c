#include "platform/widgets/BitmapImage.h"

#include <algorithm>

#include "platform/graphics/BgrRows.h"

namespace greylab {

QImage visibleImage(const TBitmap& bitmap, QSize visible) {
    const int w = std::min(bitmap.Width(), visible.width());
    const int h = std::min(bitmap.Height(), visible.height());
    if (w <= 0 || h <= 0) return {};

    const auto stride = static_cast<qsizetype>(bitmap.Stride());
    if (bitmap.PixelFormat() == pf24bit)
        return QImage(bitmap.ScanLine(0), w, h, stride, QImage::Format_BGR888);

    // Other depths: the visible part converted to 24-bit rows, copied into an image of its own.
    QImage image(w, h, QImage::Format_BGR888);
    BgrRowsOf rows(bitmap, w);
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.row(y), 3 * static_cast<std::size_t>(w), image.scanLine(y));
    return image;
}

}  // namespace greylab
