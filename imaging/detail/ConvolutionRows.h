#pragma once
// The vector kernels of the convolution (Convolution.h), for the masks that classifyMask
// recognises. Internal to the core.

#include "imaging/MaskClass.h"
#include "pixels/ByteMatrix.h"

namespace greylab {

// Writes target[i][j] for 1 ≤ i ≤ height − 2, 1 ≤ j ≤ width − 2; both matrices have at
// least `height` rows of `width` cells, height and width are at least 3, `target` is not
// `source`, and `mask.shape` is not General.
void convolveRowsVectorised(const MaskClass& mask, const ByteMatrix& source, int height, int width,
                            bool timesNine, ByteMatrix& target);

}  // namespace greylab
