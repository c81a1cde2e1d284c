#include "session/OpenStep.h"

#include <utility>

#include "session/ImageState.h"

namespace greylab {

ImageMatrices newImageMatrices(int height, int width) { return {ByteMatrix(height, width)}; }

void beginImage(ImageMatrices matrices) noexcept {
    ImageLoaded = true;
    GreyConverted = false;
    GreyMatrix = std::move(matrices.grey);
    FilterMatrix = ByteMatrix();
    FilterPreviewCurrent = false;
    FilterSelectionPending = false;
}

}  // namespace greylab
