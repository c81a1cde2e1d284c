#pragma once
// The filtering steps: the window's command, list and "ok", and the whole step of
// greylab-batch and the Python module, which have no window.
//
// A selection computes only what the preview shows; the whole filtering is left pending
// and "ok" computes it in place of GreyMatrix, in one pass. Should GreyMatrix be about to
// change first (Grey Tone, or thresholding "ok", while the filtering window stays shown),
// the pending filtering is computed into FilterMatrix beforehand: "ok" applies the
// filtering of the image the selection saw, as the preview showed it.

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/PreviewPreparation.h"
#include "session/Refusal.h"

namespace greylab {

// The "Filtering" command: refused without the grey image (greyImageRefusal); otherwise the
// preview is shaped for its view (PreviewPreparation.h) and given the unfiltered grey
// image, and "ok" then waits for a mask to be selected.
Refusal prepareFilterPreview(ImageState& state, TPicture& preview, ViewSize view, TPicture& result,
                             TPicture& source);

// List row `row` (0 … 9) selected: refused by a stale window (staleWindowRefusal);
// otherwise CurrentMask becomes mask `row`, and the preview shows the filtered GreyMatrix
// (FilterRows.h) as far as it reaches.
Refusal selectMask(ImageState& state, int row, TPicture& preview, TPicture& result);

// "ok": refused by a stale window. When a mask has been selected since the preview was
// prepared, its filtering becomes GreyMatrix and is written into the result picture, and
// `applied` is set; otherwise nothing changes and `applied` is cleared.
Refusal applyFilter(ImageState& state, TPicture& preview, TPicture& result, bool& applied);

// Filtering by mask `row` without a window (the row selected, then "ok"): refused without
// the grey image.
Refusal filterImage(ImageState& state, int row, TPicture& result);

}  // namespace greylab
