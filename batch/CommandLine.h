#pragma once
// The command line of greylab-batch: what to read, what to do, where to write.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/DecodeOptions.h"
#include "formats/OutputFormats.h"
#include "formats/PictureEncoder.h"
#include "session/Steps.h"

namespace greylab::batch {

using formats::FormatChoice;
using formats::PictureFormat;

// The name that stands for standard input as an input, and for standard output after -o.
inline constexpr const char* kStandardStream = "-";

struct BatchOptions {
    enum class Action { Run, Help, Version, ListFormats };
    Action action = Action::Run;
    std::vector<std::string> inputs;  // the command line's, then those of each --files-from
    std::vector<Step> steps;
    std::optional<std::string> outputFile;         // -o: the one output, for one input
    std::optional<std::string> outputFolder;       // -d: outputs named like their inputs
    std::optional<FormatChoice> format;            // --format: the format of every output
    int jpegQuality = formats::kQualityNotChosen;  // --quality: 1 … 100
    int jobs = 0;                                  // 0: one per processor
    // --memory-limit: what one file's decoding library may take besides the picture.
    std::size_t memoryLimit = formats::kDefaultMemoryLimit;
};

// Reads the arguments after the program name. Throws UsageError for anything it cannot
// act on; --help, --version and --list-formats before a "--" win over every other argument
// and error, in that order.
BatchOptions parseCommandLine(const std::vector<std::string>& arguments);

std::string helpText();
std::string versionText();

}  // namespace greylab::batch
