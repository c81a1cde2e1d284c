#include "batch/PictureRows.h"

#include <unistd.h>

#include <exception>
#include <memory>
#include <vector>

#include "batch/BandedRows.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureFileWriter.h"
#include "formats/PictureRowReader.h"
#include "session/RowChain.h"

namespace greylab::batch {

namespace {

using formats::PictureRowReader;

// The rest of the picture decoded and dropped: a failure found only now is what the
// whole-picture path, which decodes everything first, would have reported.
void readToEnd(PictureRowReader& source, int rowsRead) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.info().width));
    for (int y = rowsRead; y < source.info().height; ++y) source.readRow(row.data());
}

// Whether every pixel is grey, read up to the first one that is not.
bool everyPixelGrey(PictureRowReader& source) {
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.info().width));
    for (int y = 0; y < source.info().height; ++y) {
        source.readRow(row.data());
        if (!formats::isGreyRow(row.data(), source.info().width)) {
            readToEnd(source, y + 1);
            return false;
        }
    }
    return true;
}

// Every row read, run through the steps and written, one after the other.
void runRows(PictureRowReader& source, const StepPlan& plan,
             formats::PictureFileWriter& destination) {
    RowHandOff toDestination(3 * static_cast<std::size_t>(source.info().width),
                             [&](const std::uint8_t* bgr) { destination.writeRow(bgr); });
    RowChain pipeline(source.info().width, source.info().height, plan, RowChain::Output::Bgr24,
                      toDestination);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.info().width));
    for (int y = 0; y < source.info().height; ++y) {
        source.readRow(row.data());
        pipeline.push(row.data());
    }
}

}  // namespace

std::optional<Refusal> runPictureRows(const OpenRows& open, const OutputTarget& target,
                                      const StepPlan& plan, int jpegQuality, RowThreads threads) {
    std::unique_ptr<PictureRowReader> source = open();
    if (!source) return std::nullopt;
    const PictureFormat format = target.format.value_or(source->info().format);

    if (plan.refusal) {
        readToEnd(*source, 0);
        return plan.refusal;
    }
    // Only the format library's outputs have a grey form, chosen before the first row. When
    // neither the steps nor the file tell, the picture is read once more to find out.
    bool grey = plan.grey || source->info().sourceGrey;
    if (format != PictureFormat::Bmp && !grey) {
        grey = everyPixelGrey(*source);
        source.reset();  // a reader that spilled gives its file back before the next one
        source = open();
        if (!source) return std::nullopt;  // changed on disk meanwhile: read whole instead
    }

    std::unique_ptr<formats::PictureFileWriter> destination;
    try {
        formats::EncodeOptions options;
        options.grey = grey;
        options.jpegQuality = jpegQuality;
        const int width = source->info().width;
        const int height = source->info().height;
        if (target.toStandardOutput()) {
            destination = std::make_unique<formats::PictureFileWriter>(
                formats::AtomicOutputFile::Stream{STDOUT_FILENO}, format, width, height, options,
                source->bmpHeaderForm());
        } else {
            // The run syncs its outputs' file systems once at its end (OutputSync.h).
            destination = std::make_unique<formats::PictureFileWriter>(
                target.path, format, width, height, options, source->bmpHeaderForm(),
                formats::Durability::SyncedByCaller);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        readToEnd(*source, 0);
        std::rethrow_exception(failure);
    }
    if (threads == RowThreads::Two)
        runRowsInBands(*source, plan, *destination);
    else
        runRows(*source, plan, *destination);
    destination->finish();
    return Refusal();
}

}  // namespace greylab::batch
