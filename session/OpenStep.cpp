/*
 * Moves a new picture's grey matrix into the state; the mask row last chosen survives.
 */
#include "session/OpenStep.h"

#include <utility>

namespace greylab {

void beginImage(ImageState& state, ByteMatrix grey) noexcept {
    state.ImageLoaded = true;
    state.GreyConverted = false;
    state.ReplaceGreyMatrix(std::move(grey));
    state.FilterPreviewCurrent = false;
}

}  // namespace greylab
