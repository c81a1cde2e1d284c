#pragma once
// The 3×3 correlation of the filtering window. For every inner cell (1 ≤ i ≤ H−2,
// 1 ≤ j ≤ W−2): s = Σ source[i−1+a][j−1+b] × mask[3a+b], exactly; v = s / 9 truncated toward
// zero; v × 9 when `timesNine`; stored saturated to 0 … 255. The outermost rows and columns
// of `target` are never written, and nothing is computed when H or W is below 3.
//
// The table's masks, and any mask of small whole-number weights, run in vector kernels
// that form every sum exactly in integers (ConvolutionRows.cpp); other masks follow the
// rule pixel by pixel in extended precision.

#include <cstdint>

#include "pixels/ByteMatrix.h"

namespace greylab {

// H and W are the image's height and width; the walk is also bounded by both matrices.
// `target` must be another matrix than `source`.
void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target);

}  // namespace greylab
