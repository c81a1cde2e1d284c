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

}  // namespace

std::vector<std::string> planOutputs(const BatchOptions& options) {
    if (options.outputFile) return {*options.outputFile};

    const std::string& folder = *options.outputFolder;
    std::vector<std::string> outputs;
    std::map<fs::path, std::string> inputFor;  // output → the input that writes it
    for (const std::string& input : options.inputs) {
        const fs::path name = fs::path(input).filename();
        if (name.empty() || name == "." || name == "..")
            throw UsageError("input '" + input + "' names no file");
        const fs::path output = fs::path(folder) / name;
        const auto [it, added] = inputFor.emplace(output.lexically_normal(), input);
        if (!added)
            throw UsageError("inputs '" + it->second + "' and '" + input +
                             "' would both be written to '" + output.string() + "'");
        outputs.push_back(output.string());
    }
    makeFolder(folder);
    return outputs;
}

}  // namespace greylab::batch
