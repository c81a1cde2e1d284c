#include "Binarise.h"

#include <algorithm>

namespace greylab {

void binariseRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                 std::int32_t threshold) {
    for (std::size_t j = 0; j < width; ++j) {
        const std::uint8_t v = binarise(grey[j], threshold);
        targetBgr[3 * j] = v;
        targetBgr[3 * j + 1] = v;
        targetBgr[3 * j + 2] = v;
    }
}

void binarise(const ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold) {
    const int height = std::min(grey.rows(), target.height);
    const int width = std::min(grey.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    for (int i = 0; i < height; ++i)
        binariseRow(grey[i], target.row(i), static_cast<std::size_t>(width), threshold);
}

void binariseInPlace(ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold) {
    const int height = std::min(grey.rows(), target.height);
    const int width = std::min(grey.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    for (int i = 0; i < height; ++i) {
        std::uint8_t* g = grey[i];
        for (int j = 0; j < width; ++j) g[j] = binarise(g[j], threshold);
        binariseRow(g, target.row(i), static_cast<std::size_t>(width), 1);
    }
}

}  // namespace greylab
