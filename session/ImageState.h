#pragma once
// The image working state: which commands are accepted, the threshold, the working grey
// image, the last convolution and the mask last chosen. Every step (session/) takes the
// state it works on as an argument. The three windows share one instance for the whole run
// (WorkingState, ui/Unit1.h); greylab-batch and the Python module make one for each picture
// they process, so any number of them can be worked on at once, on any threads. Its
// matrices take their blocks from the pool of whoever works with it (the windows, a
// greylab-batch worker, a Python call), so that pictures of one size reuse them.

#include <array>
#include <cstdint>

#include "pixels/BlockPool.h"
#include "pixels/ByteMatrix.h"

namespace greylab {

// The size of the result picture a secondary window's preview was last prepared for. The
// preview bitmap itself holds only the part of the picture its view can show.
struct PreparedSize {
    int height = 0;
    int width = 0;
};

class ImageState {
  public:
    ImageState() = default;  // matrices without reuse of their blocks
    explicit ImageState(BlockPool* blocks) : blocks_(blocks) {}

    // Where this state's matrices take their blocks from; nullptr: none.
    BlockPool* Blocks() const { return blocks_; }

    bool ImageLoaded = false;      // an image has been opened successfully
    bool GreyConverted = false;    // GreyMatrix holds the grey tone of that image
    std::int32_t Threshold = 128;  // the threshold (128 until the slider moves)
    // The result of the last convolution, held only where it must be: a selection is
    // normally kept pending (below) and evaluated by the filtering "ok" in place of
    // GreyMatrix.
    ByteMatrix FilterMatrix;

    // True when a filtering "ok" may apply the selection: a mask was selected since the
    // filtering window's preview was last prepared, so it is what the preview shows.
    bool FilterPreviewCurrent = false;

    PreparedSize ThresholdPreviewPreparedFor;
    PreparedSize FilterPreviewPreparedFor;

    // The working grey image.
    const ByteMatrix& GreyMatrix() const { return greyMatrix_; }
    // The one way to change GreyMatrix in place: a pending selection stands for the
    // filtering of GreyMatrix as it is now, so it is computed into FilterMatrix first.
    ByteMatrix& WritableGreyMatrix();
    // A new picture's grey image: no selection and no convolution carry over to it.
    void ReplaceGreyMatrix(ByteMatrix grey) noexcept;

    // The list row of the mask last chosen, -1 before any.
    int SelectedMask() const { return selectedMask_; }
    // That mask's weights, row by row (all 0 before any choice).
    const std::array<float, 9>& CurrentMask() const;
    // Whether the chosen mask's quotient is multiplied by 9, as its record says.
    bool CurrentMaskTimesNine() const;

    // A selection whose convolution has not been computed in full: it stands for the
    // filtered GreyMatrix, as it is now, by CurrentMask.
    bool FilterSelectionPending() const { return filterSelectionPending_; }
    // Mask `row` (0 … 9) chosen: whatever FilterMatrix held is superseded, and the filtering
    // waits to be computed (pending).
    void ChooseMask(int row);
    // The selection will never be applied: nothing is pending any more.
    void DropPendingSelection() noexcept { filterSelectionPending_ = false; }
    // Applying the pending selection is the one write of GreyMatrix that does not settle it
    // first, since it is that settling, done in place: the matrix to filter in place, and
    // the selection is no longer pending.
    ByteMatrix& TakePendingSelection();

  private:
    BlockPool* blocks_ = nullptr;
    ByteMatrix greyMatrix_;
    int selectedMask_ = -1;
    bool filterSelectionPending_ = false;
};

}  // namespace greylab
