#include "GreyTone.h"

#include <algorithm>

namespace greylab {

void greyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width) {
    for (std::size_t j = 0; j < width; ++j) {
        const std::uint8_t v = greyValue(sourceBgr[3 * j], sourceBgr[3 * j + 1], sourceBgr[3 * j + 2]);
        targetBgr[3 * j] = v;
        targetBgr[3 * j + 1] = v;
        targetBgr[3 * j + 2] = v;
        grey[j] = v;
    }
}

void greyTone(ConstBgr24Rows source, Bgr24Rows target, ByteMatrix& grey) {
    const int height = std::min({source.height, target.height, grey.rows()});
    const int width = std::min({source.width, target.width, grey.cols()});
    if (height <= 0 || width <= 0) return;
    for (int i = 0; i < height; ++i)
        greyToneRow(source.row(i), target.row(i), grey[i], static_cast<std::size_t>(width));
}

}  // namespace greylab
