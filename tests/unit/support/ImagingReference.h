#pragma once
// Plain twins of the imaging kernels: each follows its rule literally, one pixel at a time,
// so that the fast kernels can be checked against something obviously right.

#include <cmath>
#include <cstdint>

#include "pixels/ByteMatrix.h"

namespace greylab::reference {

inline std::uint8_t grey(int blue, int green, int red) {
    const std::int32_t sum = blue + green + red;
    return static_cast<std::uint8_t>(sum / 3);
}

inline std::uint8_t binarised(std::uint8_t grey, std::int32_t threshold) {
    return static_cast<std::int32_t>(grey) >= threshold ? 255 : 0;
}

// The convolution of one neighbourhood (row by row, upper-left first) in x87 extended
// precision: products and running sum in long double, v = trunc(s × (1/9)), × 9 on request,
// saturated to a byte.
inline std::uint8_t convolved(const std::uint8_t neighbourhood[9], const float mask[9],
                              bool timesNine) {
    static_assert(sizeof(long double) > sizeof(double), "needs the 64-bit mantissa");
    long double s = 0.0L;
    for (int k = 0; k < 9; ++k)
        s += static_cast<long double>(neighbourhood[k]) * static_cast<long double>(mask[k]);
    long double v = std::trunc(s * (1.0L / 9.0L));
    if (timesNine) v *= 9.0L;
    if (v < 0.0L) return 0;
    if (v > 255.0L) return 255;
    return static_cast<std::uint8_t>(v);
}

// Every inner cell of `target`; nothing else is written.
inline void convolve(const ByteMatrix& source, const float mask[9], bool timesNine,
                     ByteMatrix& target) {
    for (int i = 1; i + 1 < source.rows(); ++i)
        for (int j = 1; j + 1 < source.cols(); ++j) {
            std::uint8_t n[9];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) n[3 * a + b] = source[i - 1 + a][j - 1 + b];
            target[i][j] = convolved(n, mask, timesNine);
        }
}

}  // namespace greylab::reference
