#pragma once
// greylab-batch's one loop: a picture's rows, read top to bottom from a row reader, run
// through the plan's row stages (session/RowChain.h) and written by the output's row writer
// (formats/PictureFileWriter.h), a few rows at a time, so that memory grows with the
// picture's width and not with its height. Every input comes this way: the files a row
// reader takes as they are read (24-bit BMP, PNG, PNM, JPEG, TIFF, named or on standard
// input), the others once read whole (HeldPicture.h). The failure is the one a reading of
// the whole picture first would give: damage first, then a refusal, then the output's own
// failures.

#include <functional>
#include <memory>
#include <optional>

#include "batch/OutputPaths.h"
#include "formats/PictureRowReader.h"
#include "session/Refusal.h"
#include "session/StepPlan.h"

namespace greylab::batch {

// How many threads work on one picture's rows: One reads, runs the steps and writes each
// row in turn; Two reads and runs the steps on one thread while the calling thread writes,
// a band of rows behind (BandedRows.h). The bytes written and the failures are the same.
enum class RowThreads { One, Two };

// Opens the picture's rows from the first one; null when its input is not one a row reader
// takes. Called again when the rows must be read twice.
using OpenRows = std::function<std::unique_ptr<formats::PictureRowReader>()>;

// Nothing, with nothing read or written, when `open` gives no reader. Otherwise the plan's
// refusal, with nothing written, or no refusal once the result is written, to a file or to
// standard output. Throws the picture's failure and the output's.
std::optional<Refusal> runPictureRows(const OpenRows& open, const OutputTarget& target,
                                      const StepPlan& plan, int jpegQuality, RowThreads threads);

}  // namespace greylab::batch
