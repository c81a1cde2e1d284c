#pragma once
// How many threads each streamed file's rows get, from how many files run at once.

#include <cstddef>

#include "batch/PictureRows.h"

namespace greylab::batch {

// Two when fewer files run at once than there are processors, so that one picture, or a
// few, also use the processors the files leave idle; one when every processor already has a
// file. The tests fix the choice with GREYLAB_BATCH_ROW_THREADS=1 or 2, to compare the two
// on any machine.
RowThreads rowThreadsFor(std::size_t filesAtOnce, std::size_t processors);

}  // namespace greylab::batch
