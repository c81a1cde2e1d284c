#include "session/OpenStep.h"

#include <utility>

namespace greylab {

void beginImage(ImageState& state, ByteMatrix grey) noexcept {
    state.ImageLoaded = true;
    state.GreyConverted = false;
    state.GreyMatrix = std::move(grey);
    state.FilterMatrix = ByteMatrix();
    state.FilterPreviewCurrent = false;
    state.FilterSelectionPending = false;
}

}  // namespace greylab
