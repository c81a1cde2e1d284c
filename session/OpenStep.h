#pragma once
// "open": a new picture becomes the working image. Opening is all or nothing: the matrix is
// made first, and the state changes only once everything a caller needs has been made.

#include "pixels/ByteMatrix.h"

namespace greylab {

struct ImageMatrices {
    ByteMatrix grey;
};

// The grey matrix for a picture of this size, cleared to 0. (The filter matrix is made only
// when a selection has to be kept apart from GreyMatrix; see FilterSteps.h.) Changes
// nothing; throws std::bad_alloc when memory runs out.
ImageMatrices newImageMatrices(int height, int width);

// The working state for the new picture: an image is loaded, its grey tone not yet made,
// and nothing of the former picture's filtering is kept.
void beginImage(ImageMatrices matrices) noexcept;

}  // namespace greylab
