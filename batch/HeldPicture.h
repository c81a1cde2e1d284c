#pragma once
// A picture read whole before its rows go through the one loop (PictureRows.h): the files
// no row reader takes (WebP, HEIF, GIF, JPEG XL, a BMP of another depth, a BMP the row
// reader leaves to the windows' decoder), and every file under GREYLAB_BATCH_PATH=whole,
// which the tests use to check the row readers against the whole-picture decoders.

#include <cstddef>
#include <vector>

#include "batch/OutputPaths.h"
#include "batch/PictureLoading.h"
#include "batch/PictureRows.h"
#include "session/Refusal.h"
#include "session/StepPlan.h"
#include "session/Steps.h"

namespace greylab::batch {

// The first step refused, with nothing written; otherwise no refusal, and the result is
// written. Throws the file's failures: the picture's and the output's. The picture's bytes
// and pixels come from `blocks`, the worker's pool, when given; its decoding library works
// within `memoryLimit` bytes besides it.
Refusal processHeldPicture(const OpenedInput& input, const OutputTarget& target,
                           const std::vector<Step>& steps, const StepPlan& plan, int jpegQuality,
                           RowThreads threads, BlockPool* blocks = nullptr,
                           std::size_t memoryLimit = formats::kDefaultMemoryLimit);

}  // namespace greylab::batch
