#pragma once
// The command line of greylab-batch: what to read, what to do, where to write.

#include <optional>
#include <string>
#include <vector>

#include "batch/Step.h"

namespace greylab::batch {

struct BatchOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    std::vector<std::string> inputs;
    std::vector<Step> steps;
    std::optional<std::string> outputFile;    // -o: the one output, for one input
    std::optional<std::string> outputFolder;  // -d: outputs named like their inputs
    int jobs = 0;                             // 0: one per processor
};

// Reads the arguments after the program name. Throws UsageError for anything it cannot
// act on; --help and --version before a "--" win over every other argument and error.
BatchOptions parseCommandLine(const std::vector<std::string>& arguments);

std::string helpText();
std::string versionText();

}  // namespace greylab::batch
