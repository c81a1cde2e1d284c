#pragma once
// A grey image: H rows of W bytes, row 0 at the top. One block holds every row; the row
// pointers let the windows index it [row][column].

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/LargeBuffer.h"

namespace greylab {

class ByteMatrix {
  public:
    ByteMatrix() = default;
    // Every cell starts at 0. Throws std::bad_alloc when the memory cannot be obtained. The
    // block comes from, and goes back to, `pool` when there is one (LargeBuffer.h).
    ByteMatrix(int rows, int cols, BlockPool* pool = nullptr);

    ByteMatrix(ByteMatrix&&) noexcept = default;
    ByteMatrix& operator=(ByteMatrix&&) noexcept = default;
    ByteMatrix(const ByteMatrix&) = delete;
    ByteMatrix& operator=(const ByteMatrix&) = delete;

    int rows() const noexcept { return rows_; }
    int cols() const noexcept { return cols_; }
    bool empty() const noexcept { return rows_ == 0 || cols_ == 0; }

    std::uint8_t* operator[](int row) noexcept {
        return rowPointers_[static_cast<std::size_t>(row)];
    }
    const std::uint8_t* operator[](int row) const noexcept {
        return rowPointers_[static_cast<std::size_t>(row)];
    }

  private:
    LargeBuffer block_;
    std::vector<std::uint8_t*> rowPointers_;
    int rows_ = 0;
    int cols_ = 0;
};

// Copies the top-left `height` × `width` cells of `source` into `target`, bounded by both
// matrices' sizes as well.
void copyCells(const ByteMatrix& source, ByteMatrix& target, int height, int width);

}  // namespace greylab
