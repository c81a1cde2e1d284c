#pragma once
// One input file from start to end: open, every step in order, save. A failure anywhere
// stops that file before anything is written for it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/OutputPaths.h"
#include "batch/PictureRows.h"
#include "formats/DecodeOptions.h"
#include "formats/PictureEncoder.h"
#include "pixels/BlockPool.h"
#include "session/Steps.h"

namespace greylab::batch {

// How a file is read before its rows go through the one loop. Auto reads the rows as the
// file is read wherever a row reader takes it, and reads the rest whole first; the other two
// exist for the tests, which compare the row readers with the whole-picture decoders
// (environment: GREYLAB_BATCH_PATH=whole or streamed). Whole reads every file whole first;
// Streamed fails a file no row reader takes.
enum class ProcessingPath { Auto, Whole, Streamed };

ProcessingPath processingPathFromEnvironment();

struct FileJob {
    std::string input;  // kStandardStream: standard input
    OutputTarget output;
    std::vector<Step> steps;
    int jpegQuality = formats::kDefaultJpegQuality;
    ProcessingPath path = ProcessingPath::Auto;
    RowThreads rowThreads = RowThreads::One;  // for the picture's rows
    BlockPool* blocks = nullptr;              // the worker's, for a picture read whole
    // What the file's decoding library may take besides the picture (--memory-limit).
    std::size_t memoryLimit = formats::kDefaultMemoryLimit;
};

// Returns nothing on success, otherwise the text the windows would show for the failure:
// a refusal's sentence as it stands, a platform failure's message as the error box shows it.
// Never throws.
std::optional<std::string> processFile(const FileJob& job) noexcept;

}  // namespace greylab::batch
