#pragma once
// Where each input's result goes, and in which format: the one --output file (or standard
// output), or --output-dir joined with the input's file name.

#include <optional>
#include <string>
#include <vector>

#include "batch/CommandLine.h"
#include "formats/OutputFormats.h"

namespace greylab::batch {

struct OutputTarget {
    std::string path;  // kStandardStream: standard output
    // Nothing: the input's own format, told by its content (--output-dir without --format).
    std::optional<PictureFormat> format;

    bool toStandardOutput() const { return path == kStandardStream; }
};

// --output FILE: --format, else FILE's extension, else BMP. --output-dir: the input's name
// and format, or with --format that format and its extension in place of the input's.
// Makes the output folder when it is missing. Throws UsageError when the folder cannot be
// made or when two inputs would write the same output file.
std::vector<OutputTarget> planOutputs(const BatchOptions& options);

}  // namespace greylab::batch
