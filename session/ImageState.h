#pragma once
// The image working state: which commands are accepted, the threshold, the working grey
// image, the last convolution and the mask last chosen. Every step (session/) takes the
// state it works on as an argument. The three windows share one instance for the whole run
// (WorkingState, ui/Unit1.h); greylab-batch and the Python module make one for each picture
// they process, so any number of them can be worked on at once, on any threads.

#include <cstdint>

#include "pixels/ByteMatrix.h"

namespace greylab {

// The size of the result picture a secondary window's preview was last prepared for. The
// preview bitmap itself holds only the part of the picture its view can show.
struct PreparedSize {
    int height = 0;
    int width = 0;
};

struct ImageState {
    bool ImageLoaded = false;      // an image has been opened successfully
    bool GreyConverted = false;    // GreyMatrix holds the grey tone of that image
    std::int32_t Threshold = 128;  // the threshold (128 until the slider moves)
    ByteMatrix GreyMatrix;         // the working grey image
    // The result of the last convolution, held only where it must be: a selection is
    // normally kept pending (below) and evaluated by the filtering "ok" in place of
    // GreyMatrix.
    ByteMatrix FilterMatrix;
    float CurrentMask[9] = {};  // the mask last chosen, row by row

    // True when a filtering "ok" may apply the selection: a mask was selected since the
    // filtering window's preview was last prepared, so it is what the preview shows.
    bool FilterPreviewCurrent = false;

    // A selection whose convolution has not been computed in full: FilterMatrix then stands
    // for the filtered GreyMatrix, as it is now, by CurrentMask (× 9 as the record of row
    // SelectedMask says). It is evaluated before anything writes GreyMatrix, so it always is
    // the filtering the selection previewed.
    bool FilterSelectionPending = false;
    int SelectedMask = -1;  // the list row of CurrentMask, -1 before any

    PreparedSize ThresholdPreviewPreparedFor;
    PreparedSize FilterPreviewPreparedFor;
};

}  // namespace greylab
