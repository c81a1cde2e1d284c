#include "imaging/GreyTone.h"

#include <algorithm>
#include <vector>

#include "imaging/GreyWrite.h"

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

void greyToneInPlace(Bgr24Rows picture, ByteMatrix& grey) {
    const int height = std::min(picture.height, grey.rows());
    const int width = std::min(picture.width, grey.cols());
    if (height <= 0 || width <= 0) return;
    // The row kernel takes distinct rows; each row's grey pixels go to a scratch row, and
    // the grey write then puts them over the colour pixels they came from.
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> scratch(3 * w);
    for (int i = 0; i < height; ++i) {
        greyToneRow(picture.row(i), scratch.data(), grey[i], w);
        greyWriteRow(grey[i], picture.row(i), w);
    }
}

}  // namespace greylab
