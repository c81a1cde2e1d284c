#include "formats/detail/Orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace greylab::formats::detail {

bool swapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

void mirrorRow(std::uint8_t* bgr, std::size_t width) {
    for (std::size_t x = 0; x < width / 2; ++x)
        std::swap_ranges(bgr + 3 * x, bgr + 3 * x + 3, bgr + 3 * (width - 1 - x));
}

OrientedRows::OrientedRows(RowSink& sink, int storedWidth, int storedHeight, int orientation)
    : width_(storedWidth), height_(storedHeight), orientation_(orientation) {
    const int uprightHeight = swapsSides(orientation) ? storedWidth : storedHeight;
    rows_.resize(std::size_t(uprightHeight));
    for (int y = 0; y < uprightHeight; ++y) rows_[std::size_t(y)] = sink.row(y);
}

void OrientedRows::put(int y, const std::uint8_t* bgr) {
    const auto copyPixel = [](std::uint8_t* to, const std::uint8_t* from) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    };
    const std::size_t w = std::size_t(width_);
    switch (orientation_) {
        case 2:  // mirrored left to right
        case 3:  // turned half way
        {
            std::uint8_t* out = rows_[std::size_t(orientation_ == 2 ? y : height_ - 1 - y)];
            for (std::size_t x = 0; x < w; ++x) copyPixel(out + 3 * (w - 1 - x), bgr + 3 * x);
            return;
        }
        case 4:  // mirrored top to bottom
            std::memcpy(rows_[std::size_t(height_ - 1 - y)], bgr, 3 * w);
            return;
        case 5:  // stored row y is upright column y, top to bottom
        case 6:  // stored row y is upright column height-1-y, top to bottom
        case 7:  // stored row y is upright column height-1-y, bottom to top
        case 8:  // stored row y is upright column y, bottom to top
        {
            const std::size_t column =
                std::size_t(orientation_ == 5 || orientation_ == 8 ? y : height_ - 1 - y);
            const bool bottomUp = orientation_ == 7 || orientation_ == 8;
            for (std::size_t x = 0; x < w; ++x)
                copyPixel(rows_[bottomUp ? w - 1 - x : x] + 3 * column, bgr + 3 * x);
            return;
        }
        default:
            std::memcpy(rows_[std::size_t(y)], bgr, 3 * w);
            return;
    }
}

}  // namespace greylab::formats::detail
