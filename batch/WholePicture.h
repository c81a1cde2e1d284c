#pragma once
// The whole-picture path: the picture opened whole, every step run by the windows' own
// commands on this thread's working state, the result saved. It takes every input and
// output; the streaming path (StreamedFile.h) takes the large common cases in bounded
// memory and gives the same bytes.

#include <string>
#include <vector>

#include "batch/OutputPaths.h"
#include "batch/Step.h"

namespace greylab::batch {

// Throws the file's failure: the picture's, a step's refusal (StepRefused), the output's.
void processWholePicture(const std::string& input, const OutputTarget& target,
                         const std::vector<Step>& steps, int jpegQuality);

}  // namespace greylab::batch
