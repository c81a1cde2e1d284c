#include "session/ImageState.h"

namespace greylab {

bool ImageLoaded = false;
bool GreyConverted = false;
std::int32_t Threshold = 128;
ByteMatrix GreyMatrix;
ByteMatrix FilterMatrix;
float CurrentMask[9] = {};
bool FilterPreviewCurrent = false;

void resetImageState() {
    ImageLoaded = false;
    GreyConverted = false;
    Threshold = 128;
    GreyMatrix = ByteMatrix();
    FilterMatrix = ByteMatrix();
    for (float& w : CurrentMask) w = 0.0f;
    FilterPreviewCurrent = false;
}

}  // namespace greylab
