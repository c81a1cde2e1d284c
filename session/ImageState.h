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

extern thread_local bool ImageLoaded;        // an image has been opened successfully
extern thread_local bool GreyConverted;      // GreyMatrix holds the grey tone of that image
extern thread_local std::int32_t Threshold;  // the threshold (128 until the slider moves)
extern thread_local ByteMatrix GreyMatrix;   // the working grey image
// The result of the last convolution, held only where it must be: a selection is normally
// kept pending (below) and evaluated by the filtering "ok" in place of GreyMatrix.
extern thread_local ByteMatrix FilterMatrix;
extern thread_local float CurrentMask[9];  // the mask last chosen, row by row

// True when a filtering "ok" may copy FilterMatrix: a mask was selected since the
// filtering window's preview was last prepared, so FilterMatrix is what the preview shows.
extern thread_local bool FilterPreviewCurrent;

// A selection whose convolution has not been computed in full: FilterMatrix then stands for
// the convolution of GreyMatrix, as it is now, by CurrentMask (× 9 for the row
// SelectedMask == kUnsharpMask), its outermost rows and columns 0. It is evaluated before
// anything writes GreyMatrix, so it always is the convolution the selection previewed.
extern thread_local bool FilterSelectionPending;
extern thread_local int SelectedMask;  // the list row of CurrentMask, -1 before any

// The size of the result view each secondary window's preview was last prepared for. The
// preview bitmap itself holds only the part of the picture its view can show.
struct PreparedSize {
    int height = 0;
    int width = 0;
};
extern thread_local PreparedSize ThresholdPreviewPreparedFor;
extern thread_local PreparedSize FilterPreviewPreparedFor;

// Puts every variable back to its start value (program start; each file of a batch; tests).
void resetImageState();

}  // namespace greylab
