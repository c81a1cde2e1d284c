#pragma once
// The 3×3 correlation of the filtering window. For every inner cell (1 ≤ i ≤ H−2,
// 1 ≤ j ≤ W−2): s = Σ source[i−1+a][j−1+b] × mask[3a+b], exactly; v = s / 9 truncated toward
// zero; v × 9 when `timesNine`; stored saturated to 0 … 255. convolve3x3 computes exactly
// these cells; the filtering walks after it give whole filtered pictures (FilterRows.h).
//
// The table's masks, and any mask of small whole-number weights, run in vector kernels
// that form every sum exactly in integers (ConvolutionRows.cpp); other masks follow the
// rule pixel by pixel in extended precision (RowConvolver.h). Every walk below gives every
// cell it computes the same value.

#include <cstdint>

#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab {

// H and W are the image's height and width; the walk is also bounded by both matrices.
// The outermost rows and columns of `target` are never written, and nothing is when H or W
// is below 3. `target` must be another matrix than `source`.
void convolve3x3(const ByteMatrix& source, int height, int width, const float mask[9],
                 bool timesNine, ByteMatrix& target);

// Filtering: every cell of `target` the sizes cover becomes the filtered picture's, as
// FilterRows.h defines it (the convolution inside, 0 on the outermost rows and columns).
// `target` must be another matrix than `source`.
void filter3x3(const ByteMatrix& source, int height, int width, const float mask[9], bool timesNine,
               ByteMatrix& target);

// The same for the top-left `rows` × `cols` cells only (as far as the sizes go): what a
// view of that size shows of the filtered picture. It reads at most one row and one column
// beyond them.
void convolve3x3TopLeft(const ByteMatrix& source, int height, int width, const float mask[9],
                        bool timesNine, int rows, int cols, ByteMatrix& target);

// The matrix replaced by the filtered picture in one pass, and each finished row written
// into `target` by the grey write while it is still in the cache. FilterRows keeps the
// source rows the walk still needs.
void convolve3x3InPlace(ByteMatrix& matrix, int height, int width, const float mask[9],
                        bool timesNine, Bgr24Rows target);

}  // namespace greylab
