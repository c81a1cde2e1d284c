#pragma once
// The filtering window's steps, once their refusals have been checked (Refusals.h).

#include "platform/graphics/TBitmap.h"

namespace greylab {

// The "Filtering" command: the preview prepared with the unfiltered grey image; "ok" then
// waits for a mask to be selected.
void prepareFilterPreview(TBitmap& preview, const TBitmap& result, const TBitmap& source);

// List row k (0 … 9) selected: CurrentMask := mask k; GreyMatrix convolved over a picture of
// `height` × `width` into FilterMatrix; the preview written from FilterMatrix.
void selectMask(int k, int height, int width, TBitmap& preview);

// "ok": when a mask has been selected since the preview was prepared, FilterMatrix becomes
// GreyMatrix and is written into the result picture, and true is returned; otherwise
// nothing changes.
bool applyFilter(TBitmap& result);

}  // namespace greylab
