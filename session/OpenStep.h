#pragma once
// "open": a new picture becomes the working image. Opening is all or nothing: the caller
// makes the grey matrix (a ByteMatrix of the picture's size, cleared to 0) with everything
// else it needs first, and the state changes only once all of it has been made. The filter
// matrix is made only when a selection has to be kept apart from GreyMatrix (FilterSteps.h).
// Opening is never refused.

#include "pixels/ByteMatrix.h"
#include "session/ImageState.h"

namespace greylab {

// The working state for the new picture: an image is loaded, its grey tone not yet made,
// and nothing of the former picture's filtering is kept. The threshold stays.
void beginImage(ImageState& state, ByteMatrix grey) noexcept;

}  // namespace greylab
