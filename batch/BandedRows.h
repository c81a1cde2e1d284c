#pragma once
// A streamed picture's rows on two threads: a reading thread decodes the rows, a band of rows
// at a time, while the calling thread runs the steps on the bands before them and encodes
// them, in order. A few bands are in flight, so memory still grows with the width only.
// The result is the one-thread loop's, byte for byte, and so is the failure: the rows before
// the first failure are written in order, each row read before the rows after it are
// written, so that a damaged row stops the file where it would have, and a failure of the
// output before it still comes first.

#include "formats/PictureFileWriter.h"
#include "formats/PictureRowReader.h"
#include "session/StepPlan.h"

namespace greylab::batch {

// Every row of `source`, none of which has been read yet, through the plan's steps into
// `destination`, which is not finished. The plan must have no refusal. Throws the first
// failure, of the source, the steps or the destination, once the reading thread has ended.
void runRowsInBands(formats::PictureRowReader& source, const StepPlan& plan,
                    formats::PictureFileWriter& destination);

}  // namespace greylab::batch
