/*
 * Applies a 3×3 mask to grey pictures, row by row. RowConvolver classifies the mask once, then
 * sends each row either to the vector kernels or to the pixel-by-pixel rule. convolve3x3 uses it
 * directly on the inner cells; the other walks feed source rows from the top down to FilterRows,
 * which hands each output row to a sink. The sinks decide where a row is built and what happens
 * once it is finished: nothing more, a copy of the shown part, or a grey write into the view.
 */
#include "imaging/Convolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/FilterRows.h"
#include "imaging/GreyWrite.h"
#include "imaging/MaskClass.h"
#include "imaging/RowConvolver.h"
#include "imaging/RowStores.h"
#include "imaging/detail/ConvolutionRows.h"

namespace greylab {

namespace {

// The rule as written, for masks the vector kernels do not take: products and running sum
// in extended precision, the quotient by 9 truncated toward zero, saturated. NaN stores 0.
std::uint8_t convolvedGeneral(const std::uint8_t* const rows[3], int j, const float mask[9],
                              bool timesNine) {
    long double s = 0.0L;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            s += static_cast<long double>(rows[a][j - 1 + b]) *
                 static_cast<long double>(mask[3 * a + b]);
    // Truncation comes before the × 9, so the result is a multiple of 9 until it saturates: a sum
    // of 100 gives 11, then 99.
    long double v = std::trunc(s * (1.0L / 9.0L));
    if (timesNine) v *= 9.0L;
    // Both bounds are tested before the cast, which is undefined for a value outside the byte's
    // range. NaN fails both comparisons and falls through to 0.
    if (v >= 255.0L) return 255;
    if (v > 0.0L) return static_cast<std::uint8_t>(v);
    return 0;
}

}  // namespace

RowConvolver::RowConvolver(const float mask[9], bool timesNine)
    : kind_(classifyMask(mask)), mask_(mask), timesNine_(timesNine) {}

// Writes out[1] to out[width − 2] only; the two end cells are left to the caller. `out` must not
// be one of the three source rows, since later pixels still read their left neighbours. The vector
// path subtracts 2 from an unsigned width, so a width below 2 would wrap.
void RowConvolver::operator()(const std::uint8_t* up, const std::uint8_t* mid,
                              const std::uint8_t* down, int width, std::uint8_t* out) const {
    if (kind_.shape != MaskShape::General) {
        convolveRowVectorised(kind_, up, mid, down, static_cast<std::size_t>(width), timesNine_,
                              out);
        return;
    }
    const std::uint8_t* rows[3] = {up, mid, down};
    for (int j = 1; j <= width - 2; ++j) out[j] = convolvedGeneral(rows, j, mask_, timesNine_);
}

void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target) {
    const int h = std::min({height, source.rows(), target.rows()});
    const int w = std::min({width, source.cols(), target.cols()});
    if (h < 3 || w < 3) return;
    const RowConvolver convolve(mask, timesNine);
    for (int i = 1; i <= h - 2; ++i)
        convolve(source[i - 1], source[i], source[i + 1], w, target[i]);
}

namespace {

// The top-left cells a view shows, copied out of rows one column wider than it.
class ShownCells final : public FilteredRowSink {
  public:
    ShownCells(ByteMatrix& target, int rows, int cols, int span)
        : target_(target),
          rows_(rows),
          cols_(static_cast<std::size_t>(cols)),
          scratch_(static_cast<std::size_t>(span)) {}
    // One buffer serves every row, which works because FilterRows finishes a row before it asks
    // for the next.
    std::uint8_t* rowFor(int) override { return scratch_.data(); }
    void finished(int row) override {
        // Rows past the view are dropped. With a height of 5 and 4 rows shown, taking source row 4
        // finishes row 3 and also the zero row 4, which has no place in the view.
        if (row < rows_) std::memcpy(target_[row], scratch_.data(), cols_);
    }

  private:
    ByteMatrix& target_;
    int rows_;
    std::size_t cols_;
    std::vector<std::uint8_t> scratch_;
};

// Every output row straight into the target's own row.
class TargetRows : public FilteredRowSink {
  public:
    explicit TargetRows(ByteMatrix& target) : target_(target) {}
    std::uint8_t* rowFor(int row) override { return target_[row]; }
    void finished(int) override {}

  private:
    ByteMatrix& target_;
};

}  // namespace

void filter3x3(const ByteMatrix& source, int height, int width, const float mask[9], bool timesNine,
               ByteMatrix& target) {
    const int h = std::min({height, source.rows(), target.rows()});
    const int w = std::min({width, source.cols(), target.cols()});
    // Only an empty area is skipped: a picture too small to convolve still goes through the
    // filter, which writes zero rows for it.
    if (h <= 0 || w <= 0) return;
    TargetRows rows(target);
    FilterRows filter(w, h, mask, timesNine);
    // Output lags the input by one row, as row i − 1 needs row i below it; the last take also
    // emits the bottom zero row.
    for (int i = 0; i < h; ++i) filter.take(source[i], rows);
}

void convolve3x3TopLeft(const ByteMatrix& source, int height, int width, const float mask[9],
                        bool timesNine, int rows, int cols, ByteMatrix& target) {
    const int h = std::min(height, source.rows());
    const int w = std::min(width, source.cols());
    const int shownRows = std::min({rows, h, target.rows()});
    const int shownCols = std::min({cols, w, target.cols()});
    if (shownRows <= 0 || shownCols <= 0) return;
    // One column and one row beyond what is shown finish the cells next to them; columns
    // further right, and the rows below, are not needed.
    const int span = std::min(shownCols + 1, w);
    ShownCells shown(target, shownRows, shownCols, span);
    // The filter zeroes the last column of the width it gets. With 40 of 100 columns shown the
    // span is 41, so column 40 is zeroed and not copied, while column 39 is computed properly. The
    // height stays the full h, so a zero bottom row appears only at the picture's real end.
    FilterRows filter(span, h, mask, timesNine);
    const int lastSourceRow = std::min(shownRows, h - 1);
    for (int i = 0; i <= lastSourceRow; ++i) filter.take(source[i], shown);
}

namespace {

// Each output row over the source row it replaces, then into the view while it is still in
// the cache.
class InPlaceRows final : public FilteredRowSink {
  public:
    InPlaceRows(ByteMatrix& matrix, Bgr24Rows target, int shownRows, std::size_t shownCols,
                RowStores stores)
        : matrix_(matrix),
          target_(target),
          shownRows_(shownRows),
          shownCols_(shownCols),
          stores_(stores) {}
    // Overwriting is possible because the filter copied this row into its window when it took it,
    // one step before it asks for the output place.
    std::uint8_t* rowFor(int row) override { return matrix_[row]; }
    void finished(int row) override {
        if (row < shownRows_ && shownCols_ != 0)
            greyWriteRow(matrix_[row], target_.row(row), shownCols_, stores_);
    }

  private:
    ByteMatrix& matrix_;
    Bgr24Rows target_;
    int shownRows_;
    std::size_t shownCols_;
    RowStores stores_;
};

}  // namespace

void convolve3x3InPlace(ByteMatrix& matrix, int height, int width, const float mask[9],
                        bool timesNine, Bgr24Rows target) {
    const int h = std::min(height, matrix.rows());
    const int w = std::min(width, matrix.cols());
    if (h <= 0 || w <= 0) return;
    const int shownRows = std::min(h, target.height);
    // std::clamp needs its lower bound not above its upper one; the return above ensures w is at
    // least 1.
    const auto shownCols = static_cast<std::size_t>(std::clamp(target.width, 0, w));
    // The store kind is chosen once for the whole walk from the bytes the view receives, three per
    // pixel: 1000 × 600 shown cells make 1,800,000.
    const RowStores stores = rowStoresFor(3 * shownCols * static_cast<std::size_t>(shownRows));
    InPlaceRows rows(matrix, target, shownRows, shownCols, stores);
    FilterRows filter(w, h, mask, timesNine);
    // All h rows are filtered, even those outside the view, because the matrix itself is the
    // result.
    for (int i = 0; i < h; ++i) filter.take(matrix[i], rows);
    if (stores == RowStores::Streamed) finishStreamedStores();
}

}  // namespace greylab
