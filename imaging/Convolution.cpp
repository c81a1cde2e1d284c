#include "Convolution.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace greylab {

namespace {

// Every weight is a float, so w × 2^kScaleBits is a whole number for every weight with at
// least that many fraction bits to spare; the sum is then an exact 64-bit integer and the
// truncated quotient s / 9 is an exact integer division. 2^23 covers every single-precision
// value of magnitude 1 or more and all of the masks' weights.
constexpr int kScaleBits = 23;

bool scaledWeights(const float mask[9], std::int64_t scaled[9]) {
    for (int k = 0; k < 9; ++k) {
        const double s = std::ldexp(static_cast<double>(mask[k]), kScaleBits);
        if (s != std::trunc(s) || std::fabs(s) > 0x1p40) return false;
        scaled[k] = static_cast<std::int64_t>(s);
    }
    return true;
}

std::uint8_t saturate(std::int64_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

}  // namespace

void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target) {
    const int h = std::min({height, source.rows(), target.rows()});
    const int w = std::min({width, source.cols(), target.cols()});
    if (h < 3 || w < 3) return;

    std::int64_t weights[9];
    const bool exactInIntegers = scaledWeights(mask, weights);
    const std::int64_t divisor = std::int64_t{9} << kScaleBits;

    for (int i = 1; i <= h - 2; ++i) {
        const std::uint8_t* rows[3] = {source[i - 1], source[i], source[i + 1]};
        std::uint8_t* out = target[i];
        for (int j = 1; j <= w - 2; ++j) {
            std::int64_t v;
            if (exactInIntegers) {
                std::int64_t s = 0;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) s += rows[a][j - 1 + b] * weights[3 * a + b];
                v = s / divisor;  // integer division truncates toward zero
            } else {
                // Weights too fine for the scaled integers: extended precision, in which
                // every product and partial sum of bytes and floats is exact.
                long double s = 0;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        s += static_cast<long double>(rows[a][j - 1 + b]) * mask[3 * a + b];
                v = static_cast<std::int64_t>(s / 9.0L);
            }
            if (timesNine) v *= 9;
            out[j] = saturate(v);
        }
    }
}

}  // namespace greylab
