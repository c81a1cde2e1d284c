#pragma once
// "open": a new picture becomes the working image. Opening is all or nothing: the matrices
// are made first, and the state changes only once everything a caller needs has been made.

#include "pixels/ByteMatrix.h"

namespace greylab {

struct ImageMatrices {
    ByteMatrix grey;
    ByteMatrix filter;
};

// Matrices for a picture of this size, cleared to 0, so the cells that no convolution
// writes are defined. Changes nothing; throws std::bad_alloc when memory runs out.
ImageMatrices newImageMatrices(int height, int width);

// The working state for the new picture: an image is loaded, its grey tone not yet made.
void beginImage(ImageMatrices matrices) noexcept;

}  // namespace greylab
