#include "imaging/Convolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/MaskClass.h"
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

}  // namespace

void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target) {
    const int h = std::min({height, source.rows(), target.rows()});
    const int w = std::min({width, source.cols(), target.cols()});
    if (h < 3 || w < 3) return;

    const MaskClass kind = classifyMask(mask);
    if (kind.shape != MaskShape::General) {
        convolveRowsVectorised(kind, source, h, w, timesNine, target);
        return;
    }
    for (int i = 1; i <= h - 2; ++i) {
        const std::uint8_t* rows[3] = {source[i - 1], source[i], source[i + 1]};
        std::uint8_t* out = target[i];
        for (int j = 1; j <= w - 2; ++j) out[j] = convolvedGeneral(rows, j, mask, timesNine);
    }
}

}  // namespace greylab
