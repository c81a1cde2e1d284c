#pragma once
// The image working state the three windows share: which commands are accepted, the
// threshold, the working grey image, the last convolution and the mask last chosen.

#include <cstdint>

#include "pixels/ByteMatrix.h"

namespace greylab {

extern bool ImageLoaded;      // an image has been opened successfully
extern bool GreyConverted;    // GreyMatrix holds the grey tone of the image last opened
extern std::int32_t Threshold;  // the binarisation threshold (128 until the slider moves)
extern ByteMatrix GreyMatrix;   // the working grey image
extern ByteMatrix FilterMatrix;  // the result of the last convolution
extern float CurrentMask[9];    // the mask last chosen, row by row

// True when a filtering "ok" may copy FilterMatrix: a mask was selected since the
// filtering window's preview was last prepared, so FilterMatrix is what the preview shows.
extern bool FilterPreviewCurrent;

// Puts every variable back to its start value (program start; tests).
void resetImageState();

}  // namespace greylab
