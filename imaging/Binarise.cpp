/*
 * Applies a threshold to a grey matrix row by row and writes 3-byte pixels to a target, in one
 * variant that leaves the grey matrix alone and one that may change it too. Both clip to the
 * smaller of the two sizes and leave the rest untouched.
 */
#include "imaging/Binarise.h"

#include <algorithm>

namespace greylab {

// The row kernels are in BinariseRow.cpp.

void binarise(const ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold) {
    const int height = std::min(grey.rows(), target.height);
    const int width = std::min(grey.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    // Chosen once from the whole output size, such as 15000 bytes for 100 by 50 pixels, so that
    // all rows use the same kind of store and one finishing call after the last row is enough.
    const RowStores stores = rowStoresFor(3 * w * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) binariseRow(grey[i], target.row(i), w, threshold, stores);
    if (stores == RowStores::Streamed) finishStreamedStores();
}

void binariseInPlace(ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold) {
    const int height = std::min(grey.rows(), target.height);
    const int width = std::min(grey.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    const RowStores stores = rowStoresFor(3 * w * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i)
        binariseRowInPlace(grey[i], target.row(i), w, threshold, stores);
    if (stores == RowStores::Streamed) finishStreamedStores();
}

}  // namespace greylab
