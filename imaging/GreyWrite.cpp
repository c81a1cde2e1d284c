/*
 * Writes the part of a grey matrix that fits the target, row by row, with one kind of store for
 * the whole picture.
 */
#include "imaging/GreyWrite.h"

#include <algorithm>

namespace greylab {

// greyWriteRow, the vector kernel, is in GreyWriteRow.cpp.

void greyWrite(const ByteMatrix& matrix, Bgr24Rows target) {
    const int height = std::min(matrix.rows(), target.height);
    const int width = std::min(matrix.cols(), target.width);
    if (height <= 0 || width <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    const RowStores stores = rowStoresFor(3 * w * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) greyWriteRow(matrix[i], target.row(i), w, stores);
    // One flush after the last row serves them all.
    if (stores == RowStores::Streamed) finishStreamedStores();
}

}  // namespace greylab
