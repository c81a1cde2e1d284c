#include "imaging/Convolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/GreyWrite.h"
#include "imaging/MaskClass.h"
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
    long double v = std::trunc(s * (1.0L / 9.0L));
    if (timesNine) v *= 9.0L;
    if (v >= 255.0L) return 255;
    if (v > 0.0L) return static_cast<std::uint8_t>(v);
    return 0;
}

// One output row, out[1 … width − 2], by the vector kernels or the general rule.
class RowConvolver {
  public:
    RowConvolver(const float mask[9], bool timesNine)
        : kind_(classifyMask(mask)), mask_(mask), timesNine_(timesNine) {}

    void operator()(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                    int width, std::uint8_t* out) const {
        if (kind_.shape != MaskShape::General) {
            convolveRowVectorised(kind_, up, mid, down, static_cast<std::size_t>(width), timesNine_,
                                  out);
            return;
        }
        const std::uint8_t* rows[3] = {up, mid, down};
        for (int j = 1; j <= width - 2; ++j) out[j] = convolvedGeneral(rows, j, mask_, timesNine_);
    }

  private:
    MaskClass kind_;
    const float* mask_;
    bool timesNine_;
};

}  // namespace

void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target) {
    const int h = std::min({height, source.rows(), target.rows()});
    const int w = std::min({width, source.cols(), target.cols()});
    if (h < 3 || w < 3) return;
    const RowConvolver convolve(mask, timesNine);
    for (int i = 1; i <= h - 2; ++i)
        convolve(source[i - 1], source[i], source[i + 1], w, target[i]);
}

void convolve3x3TopLeft(const ByteMatrix& source, int height, int width, const float mask[9],
                        bool timesNine, int rows, int cols, ByteMatrix& target) {
    const int h = std::min(height, source.rows());
    const int w = std::min(width, source.cols());
    if (h < 3 || w < 3) return;
    // Output rows 1 … lastRow; the row walk reads `span` columns and writes 1 … span − 2.
    const int lastRow = std::min({rows - 1, h - 2, target.rows() - 1});
    const int span = std::min({cols + 1, w, target.cols() + 1});
    if (lastRow < 1 || span < 3) return;
    const RowConvolver convolve(mask, timesNine);
    for (int i = 1; i <= lastRow; ++i)
        convolve(source[i - 1], source[i], source[i + 1], span, target[i]);
}

void convolveRow3x3(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                    int width, const float mask[9], bool timesNine, std::uint8_t* out) {
    if (width < 3) return;
    const RowConvolver convolve(mask, timesNine);
    convolve(up, mid, down, width, out);
}

void convolve3x3InPlace(ByteMatrix& matrix, int height, int width, const float mask[9],
                        bool timesNine, Bgr24Rows target) {
    const int h = std::min(height, matrix.rows());
    const int w = std::min(width, matrix.cols());
    if (h <= 0 || w <= 0) return;
    const auto cells = static_cast<std::size_t>(w);
    const int shownRows = std::min(h, target.height);
    const auto shownCols = static_cast<std::size_t>(std::clamp(target.width, 0, w));
    const RowStores stores = rowStoresFor(3 * shownCols * static_cast<std::size_t>(shownRows));
    const auto show = [&](int i) {
        if (i < shownRows && shownCols != 0)
            greyWriteRow(matrix[i], target.row(i), shownCols, stores);
    };
    const auto clearRow = [&](int i) {
        std::memset(matrix[i], 0, cells);
        show(i);
    };

    if (h < 3 || w < 3) {
        for (int i = 0; i < h; ++i) clearRow(i);
    } else {
        // Each row is overwritten once the row below has been computed from it: the source
        // rows above and at the output row are kept aside, the one below is still intact.
        std::vector<std::uint8_t> above(matrix[0], matrix[0] + cells);
        std::vector<std::uint8_t> centre(cells);
        const RowConvolver convolve(mask, timesNine);
        clearRow(0);
        for (int i = 1; i <= h - 2; ++i) {
            std::memcpy(centre.data(), matrix[i], cells);
            convolve(above.data(), centre.data(), matrix[i + 1], w, matrix[i]);
            matrix[i][0] = 0;
            matrix[i][w - 1] = 0;
            show(i);
            std::swap(above, centre);
        }
        clearRow(h - 1);
    }
    if (stores == RowStores::Streamed) finishStreamedStores();
}

}  // namespace greylab
