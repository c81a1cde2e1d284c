#pragma once
// Where each input's result goes: the one --output file, or --output-dir joined with the
// input's file name.

#include <string>
#include <vector>

#include "batch/CommandLine.h"

namespace greylab::batch {

// Makes the output folder when it is missing. Throws UsageError when the folder cannot be
// made or when two inputs would write the same output file.
std::vector<std::string> planOutputs(const BatchOptions& options);

}  // namespace greylab::batch
