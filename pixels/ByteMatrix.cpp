/*
 * Lays a matrix out as one zeroed block with a pointer to each row, and copies the overlapping
 * corner of one matrix into another.
 */
#include "pixels/ByteMatrix.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace greylab {

ByteMatrix::ByteMatrix(int rows, int cols, BlockPool* pool) {
    if (rows < 0 || cols < 0) throw std::bad_alloc();
    const auto h = static_cast<std::size_t>(rows);
    const auto w = static_cast<std::size_t>(cols);
    // Checks the product by division before it can wrap; a zero width is let through first because
    // it cannot divide.
    if (w != 0 && h > SIZE_MAX / w) throw std::bad_alloc();
    block_ = LargeBuffer(h * w, LargeBuffer::Contents::Zeroed, pool);
    rowPointers_.resize(h);
    for (std::size_t i = 0; i < h; ++i) rowPointers_[i] = block_.data() + i * w;
    rows_ = rows;
    cols_ = cols;
}

void copyCells(const ByteMatrix& source, ByteMatrix& target, int height, int width) {
    // For example, a request for 10 rows from a source of 8 into a target of 6 copies 6.
    const int rows = std::min({height, source.rows(), target.rows()});
    const int cols = std::min({width, source.cols(), target.cols()});
    if (rows <= 0 || cols <= 0) return;
    for (int i = 0; i < rows; ++i)
        std::memcpy(target[i], source[i], static_cast<std::size_t>(cols));
}

}  // namespace greylab
