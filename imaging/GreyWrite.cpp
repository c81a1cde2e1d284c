#include "GreyWrite.h"

#include <algorithm>

namespace greylab {

void greyWriteRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        targetBgr[3 * j] = grey[j];
        targetBgr[3 * j + 1] = grey[j];
        targetBgr[3 * j + 2] = grey[j];
    }
}

void greyWrite(const ByteMatrix& matrix, Bgr24Rows target) {
    const int height = std::min(matrix.rows(), target.height);
    const int width = std::min(matrix.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    for (int i = 0; i < height; ++i)
        greyWriteRow(matrix[i], target.row(i), static_cast<std::size_t>(width));
}

}  // namespace greylab
