/*
 * Plans every result's path and format before any picture is processed, either for the one output
 * file or for one file per input in the output folder, in input order. The plan is refused as a
 * whole by the first input that fails a check.
 */
#include "batch/OutputPaths.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "batch/UsageError.h"

namespace greylab::batch {

namespace fs = std::filesystem;

namespace {

void makeFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) throw UsageError("cannot make output folder '" + folder + "': " + error.message());
}

OutputTarget singleOutput(const BatchOptions& options) {
    const std::string& file = *options.outputFile;
    if (options.format) return {file, options.format->format};
    return {file, formats::formatForOutputName(file)};
}

}  // namespace

std::vector<OutputTarget> planOutputs(const BatchOptions& options) {
    // Without an output file the options must hold an output folder, which is dereferenced
    // unchecked below.
    if (options.outputFile) return {singleOutput(options)};

    const std::string& folder = *options.outputFolder;
    std::vector<OutputTarget> outputs;
    std::map<fs::path, std::string> inputFor;  // output → the input that writes it
    for (const std::string& input : options.inputs) {
        fs::path name = fs::path(input).filename();
        // "photos/" ends in an empty file name and is refused here.
        if (name.empty() || name == "." || name == "..")
            throw UsageError("input '" + input + "' names no file");
        if (options.format) name.replace_extension(options.format->extension);
        const fs::path output = fs::path(folder) / name;
        // Compared as normalised text, without looking at the disk: a/x.bmp and b/x.bmp collide,
        // and under one --format so do x.bmp and x.png.
        const auto [it, added] = inputFor.emplace(output.lexically_normal(), input);
        if (!added)
            throw UsageError("inputs '" + it->second + "' and '" + input +
                             "' would both be written to '" + output.string() + "'");
        std::optional<PictureFormat> format;
        if (options.format) format = options.format->format;
        outputs.push_back({output.string(), format});
    }
    // Made only after every name has passed, so a refused plan leaves no new folder behind.
    makeFolder(folder);
    return outputs;
}

}  // namespace greylab::batch
