#pragma once
// The streaming path: a picture read, processed and written a few rows at a time, so that
// memory grows with its width and not with its height. It takes named files of the kinds
// that can be read row by row (24-bit BMP, PNG, PNM) and writes every output format to a
// file; it writes exactly the bytes the whole-picture path writes, and fails with the same
// message at the same point: damage first, then a refusal, then the output's own failures.

#include <optional>
#include <string>

#include "batch/OutputPaths.h"
#include "session/Refusal.h"
#include "session/StepPlan.h"

namespace greylab::batch {

// How many threads work on one streamed file's rows: One reads, runs the steps and writes
// each row in turn; Two reads and runs the steps on one thread while the calling thread
// writes, a band of rows behind. The bytes written and the failures are the same.
enum class RowThreads { One, Two };

// Nothing, with nothing read or written, when the input or output is not one the path
// takes (standard input or output, another format, a BMP of another depth or a damaged
// one, a name that cannot be opened): the whole-picture path then processes the file and
// gives its message. Otherwise the plan's refusal, with nothing written, or no refusal once
// the result is written. Throws the file's failure.
std::optional<Refusal> streamFile(const std::string& input, const OutputTarget& target,
                                  const StepPlan& plan, int jpegQuality, RowThreads threads);

}  // namespace greylab::batch
