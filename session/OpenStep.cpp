#include "session/OpenStep.h"

#include <utility>

#include "session/ImageState.h"

namespace greylab {

void beginImage(ByteMatrix grey) noexcept {
    ImageLoaded = true;
    GreyConverted = false;
    GreyMatrix = std::move(grey);
    FilterMatrix = ByteMatrix();
    FilterPreviewCurrent = false;
    FilterSelectionPending = false;
}

}  // namespace greylab
