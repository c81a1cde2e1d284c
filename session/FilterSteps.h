#pragma once
// The filtering window's steps, once their refusals have been checked (Refusals.h).
//
// A selection computes only what the preview shows; the whole convolution is left pending
// and "ok" computes it in place of GreyMatrix, in one pass. Should GreyMatrix be about to
// change first (Grey Tone, or thresholding "ok", while the filtering window stays shown),
// the pending convolution is computed into FilterMatrix beforehand: "ok" applies the
// convolution of the image the selection saw, as the preview showed it.

#include "platform/graphics/TBitmap.h"

namespace greylab {

// The "Filtering" command: the preview shaped for a view of viewHeight × viewWidth
// (PreviewPreparation.h) and given the unfiltered grey image; "ok" then waits for a mask to
// be selected.
void prepareFilterPreview(TBitmap& preview, int viewHeight, int viewWidth, const TBitmap& result,
                          const TBitmap& source);

// List row k (0 … 9) selected, for a picture of `height` × `width`: CurrentMask := mask k,
// and the preview shows the convolution of GreyMatrix by it, 0 on the outermost rows and
// columns (cells no convolution writes).
void selectMask(int k, int height, int width, TBitmap& preview);

// "ok": when a mask has been selected since the preview was prepared, its convolution
// becomes GreyMatrix and is written into the result picture, and true is returned;
// otherwise nothing changes.
bool applyFilter(TBitmap& result);

// Computes a pending selection into FilterMatrix. Every step that writes GreyMatrix calls it
// first.
void evaluatePendingSelection();

}  // namespace greylab
