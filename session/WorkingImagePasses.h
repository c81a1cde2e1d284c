#pragma once
// The windows' whole-picture passes as the step chain's loop over memory: the rows of a
// picture in memory pushed through session/RowChain into the working grey image, each
// finished row shown at once in the result view while it is still in the cache. The
// windows, greylab-batch's whole path and the Python module thus run each step's one row
// stage.

#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"
#include "session/StepPlan.h"

namespace greylab {

// The grey tone of `source` into `grey`, shown in `view`, over the part all three cover.
// `source` may be `view`'s own rows: each row is read before it is shown.
void greyToneIntoWorkingImage(ConstBgr24Rows source, ByteMatrix& grey, Bgr24Rows view);

// `plan` (made by planOnGreyImage) run over the top-left `height` × `width` of `grey` in
// place, every finished row shown in the part of `view` it covers.
void runOnWorkingImage(const StepPlan& plan, ByteMatrix& grey, int height, int width,
                       Bgr24Rows view);

// `plan` (made by planOnGreyImage) run over `source` into `target`, of the same size.
void runOnGreyImage(const StepPlan& plan, const ByteMatrix& source, ByteMatrix& target);

}  // namespace greylab
