#pragma once
// The image working state the three windows share: which commands are accepted, the
// threshold, the working grey image, the last convolution and the mask last chosen.
//
// They are plain variables that the windows' units and the steps (session/) use directly.
// Each thread has its own: the windows run on one thread, where that is one state for the
// whole run, and each worker of greylab-batch holds the picture it processes in its own.

#include <cstdint>

#include "pixels/ByteMatrix.h"

namespace greylab {

extern thread_local bool ImageLoaded;         // an image has been opened successfully
extern thread_local bool GreyConverted;       // GreyMatrix holds the grey tone of that image
extern thread_local std::int32_t Threshold;   // the threshold (128 until the slider moves)
extern thread_local ByteMatrix GreyMatrix;    // the working grey image
extern thread_local ByteMatrix FilterMatrix;  // the result of the last convolution
extern thread_local float CurrentMask[9];     // the mask last chosen, row by row

// True when a filtering "ok" may copy FilterMatrix: a mask was selected since the
// filtering window's preview was last prepared, so FilterMatrix is what the preview shows.
extern thread_local bool FilterPreviewCurrent;

// Puts every variable back to its start value (program start; each file of a batch; tests).
void resetImageState();

}  // namespace greylab
