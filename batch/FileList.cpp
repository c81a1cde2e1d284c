/*
 * Reads a whole list of input names into memory, from a file or standard input, and cuts it at the
 * line feeds; a list that cannot be read ends in a UsageError.
 */
#include "batch/FileList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "batch/UsageError.h"

namespace greylab::batch {

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void failList(const std::string& source, int error) {
    throw UsageError("cannot read --files-from '" + source + "': " + std::strerror(error));
}

}  // namespace

std::vector<std::string> readFileList(const std::string& source) {
    const bool standardInput = source == "-";
    // Stays empty for standard input, so only a file opened here is closed, on return or on a
    // throw.
    std::unique_ptr<std::FILE, CloseFile> owned;
    std::FILE* file = stdin;
    if (!standardInput) {
        owned.reset(std::fopen(source.c_str(), "rb"));
        if (!owned) failList(source, errno);
        file = owned.get();
    }
    std::string text;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        text.append(block, got);
    // A folder opens but cannot be read; errno says so.
    if (std::ferror(file)) failList(source, errno);

    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last name needs no line feed after it. A carriage return before a line feed stays in
        // the name.
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace greylab::batch
