#pragma once
// The input names of --files-from: one name a line, for collections longer than a command
// line can hold.

#include <string>
#include <vector>

namespace greylab::batch {

// The names in `source` ("-": standard input), one a line, each taken byte for byte as it
// stands; empty lines are skipped. Throws UsageError when the list cannot be read.
std::vector<std::string> readFileList(const std::string& source);

}  // namespace greylab::batch
