#pragma once
// The 3×3 correlation of the filtering window. For every inner cell (1 ≤ i ≤ H−2,
// 1 ≤ j ≤ W−2): s = Σ source[i−1+a][j−1+b] × mask[3a+b], exactly; v = s / 9 truncated toward
// zero; v × 9 when `timesNine`; stored saturated to 0 … 255. The outermost rows and columns
// of `target` are never written, and nothing is computed when H or W is below 3.
//
// The table's masks, and any mask of small whole-number weights, run in vector kernels
// that form every sum exactly in integers (ConvolutionRows.cpp); other masks follow the
// rule pixel by pixel in extended precision. All three walks below give every cell they
// compute the same value.

#include <cstdint>

#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab {

// H and W are the image's height and width; the walk is also bounded by both matrices.
// `target` must be another matrix than `source`.
void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target);

// The same, computing only the inner cells among the top-left `rows` × `cols` of the image:
// what a view of that size shows of the whole result. It reads at most one row and one
// column beyond them.
void convolve3x3TopLeft(const ByteMatrix& source, int height, int width, const float mask[9],
                        bool timesNine, int rows, int cols, ByteMatrix& target);

// One output row, for a picture that arrives row by row: out[1 … width − 2] from the three
// source rows around it (`width` cells each), by the same rule and kernels as the walks
// here. out[0] and out[width − 1] are not written, nor anything when width is below 3.
// `out` must be none of the three source rows.
void convolveRow3x3(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                    int width, const float mask[9], bool timesNine, std::uint8_t* out);

// The matrix replaced by its convolution in one pass, its outermost rows and columns set to
// 0 (every cell, when H or W is below 3), and each finished row written into `target` by
// the grey write. A few rows of scratch keep the source rows the walk still needs.
void convolve3x3InPlace(ByteMatrix& matrix, int height, int width, const float mask[9],
                        bool timesNine, Bgr24Rows target);

}  // namespace greylab
