#include "session/ImageState.h"

namespace greylab {

thread_local bool ImageLoaded = false;
thread_local bool GreyConverted = false;
thread_local std::int32_t Threshold = 128;
thread_local ByteMatrix GreyMatrix;
thread_local ByteMatrix FilterMatrix;
thread_local float CurrentMask[9] = {};
thread_local bool FilterPreviewCurrent = false;
thread_local bool FilterSelectionPending = false;
thread_local int SelectedMask = -1;
thread_local PreparedSize ThresholdPreviewPreparedFor;
thread_local PreparedSize FilterPreviewPreparedFor;

void resetImageState() {
    ImageLoaded = false;
    GreyConverted = false;
    Threshold = 128;
    GreyMatrix = ByteMatrix();
    FilterMatrix = ByteMatrix();
    for (float& w : CurrentMask) w = 0.0f;
    FilterPreviewCurrent = false;
    FilterSelectionPending = false;
    SelectedMask = -1;
    ThresholdPreviewPreparedFor = {};
    FilterPreviewPreparedFor = {};
}

}  // namespace greylab
