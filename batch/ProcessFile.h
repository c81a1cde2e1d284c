#pragma once
// One input file from start to end: open, every step in order, save. A failure anywhere
// stops that file before anything is written for it.

#include <optional>
#include <string>
#include <vector>

#include "batch/Step.h"

namespace greylab::batch {

// Returns nothing on success, otherwise the text the windows would show for the failure:
// a refusal's sentence as it stands, a platform failure's message as the error box shows it.
// Never throws.
std::optional<std::string> processFile(const std::string& input, const std::string& output,
                                       const std::vector<Step>& steps) noexcept;

}  // namespace greylab::batch
