#include "imaging/GreyTone.h"

#include <algorithm>

namespace greylab {

// greyToneRow, the vector kernel, is in GreyToneRow.cpp.

void greyTone(ConstBgr24Rows source, Bgr24Rows target, ByteMatrix& grey) {
    const int height = std::min({source.height, target.height, grey.rows()});
    const int width = std::min({source.width, target.width, grey.cols()});
    if (height <= 0 || width <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    const RowStores stores = rowStoresFor(3 * w * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) greyToneRow(source.row(i), target.row(i), grey[i], w, stores);
    if (stores == RowStores::Streamed) finishStreamedStores();
}

}  // namespace greylab
