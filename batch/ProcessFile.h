#pragma once
// One input file from start to end: open, every step in order, save. A failure anywhere
// stops that file before anything is written for it.

#include <optional>
#include <string>
#include <vector>

#include "batch/OutputPaths.h"
#include "batch/StreamedFile.h"
#include "formats/PictureEncoder.h"
#include "pixels/BlockPool.h"
#include "session/Steps.h"

namespace greylab::batch {

// Which path processes a file. Auto streams what can be streamed; the other two exist for
// the tests, which compare the paths' files (environment: GREYLAB_BATCH_PATH=whole or
// streamed). Streamed fails a file the streaming path does not take.
enum class ProcessingPath { Auto, Whole, Streamed };

ProcessingPath processingPathFromEnvironment();

struct FileJob {
    std::string input;  // kStandardStream: standard input
    OutputTarget output;
    std::vector<Step> steps;
    int jpegQuality = formats::kDefaultJpegQuality;
    ProcessingPath path = ProcessingPath::Auto;
    RowThreads rowThreads = RowThreads::One;  // when the file is streamed
    BlockPool* blocks = nullptr;              // the worker's, for the working state's matrices
};

// Returns nothing on success, otherwise the text the windows would show for the failure:
// a refusal's sentence as it stands, a platform failure's message as the error box shows it.
// Never throws.
std::optional<std::string> processFile(const FileJob& job) noexcept;

}  // namespace greylab::batch
