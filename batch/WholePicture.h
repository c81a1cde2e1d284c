#pragma once
// The whole-picture path: the picture opened whole, every step run by the windows' own
// steps on a working state of its own (session/Steps.h), the result saved. It takes every
// input and output; the streaming path (StreamedFile.h) takes the large common cases in
// bounded memory and gives the same bytes.

#include <string>
#include <vector>

#include "batch/OutputPaths.h"
#include "pixels/BlockPool.h"
#include "session/Refusal.h"
#include "session/Steps.h"

namespace greylab::batch {

// The first step refused, with nothing written; otherwise no refusal, and the result is
// written. Throws the file's failures: the picture's and the output's. The working state's
// matrices take their blocks from `blocks`, the worker's pool.
Refusal processWholePicture(const std::string& input, const OutputTarget& target,
                            const std::vector<Step>& steps, int jpegQuality,
                            BlockPool* blocks = nullptr);

}  // namespace greylab::batch
