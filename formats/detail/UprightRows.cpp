/*
 * Gives pictures upright, whichever way their stored rows lie. decodeUpright pushes every row into
 * a sink, directly for orientation 1 and through OrientedRows for the others; uprightRows and
 * uprightRowsOrHeld answer with a reader that the caller pulls from. Each takes over the stored
 * reader, so it is gone even when uprightRowsOrHeld answers null, and decoding then needs a fresh
 * one.
 */
#include "formats/detail/UprightRows.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "formats/detail/Orientation.h"
#include "formats/detail/TurnedRows.h"

namespace greylab::formats::detail {
namespace {

// Orientation 2: each stored row, mirrored.
class MirroredRows final : public PictureRowReader {
  public:
    // The base is built before stored_, so info() is read while `stored` still holds the reader.
    explicit MirroredRows(std::unique_ptr<PictureRowReader> stored)
        : PictureRowReader(stored->info()), stored_(std::move(stored)) {}

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        stored_->readRow(bgr);
        mirrorRow(bgr, std::size_t(info().width));
    }

  private:
    std::unique_ptr<PictureRowReader> stored_;
};

}  // namespace

PictureInfo decodeUpright(StoredRows stored, RowSink& sink) {
    PictureRowReader& rows = *stored.rows;
    const int width = rows.info().width;
    const int height = rows.info().height;
    PictureInfo info = rows.info();
    // Only info is swapped: the loops and OrientedRows work in stored sizes. A 400 by 300 picture
    // at orientation 6 starts the sink as 300 by 400.
    if (swapsSides(stored.orientation)) std::swap(info.width, info.height);
    sink.start(info);
    if (stored.orientation == 1) {
        for (int y = 0; y < height; ++y) rows.readRow(sink.row(y));
        return info;
    }
    OrientedRows upright(sink, width, height, stored.orientation);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        rows.readRow(row.data());
        upright.put(y, row.data());
    }
    return info;
}

std::unique_ptr<PictureRowReader> uprightRows(StoredRows stored) {
    switch (stored.orientation) {
        case 1:
            return std::move(stored.rows);
        case 2:
            return std::make_unique<MirroredRows>(std::move(stored.rows));
        default:
            return turnThroughSpill(std::move(stored.rows), stored.orientation);
    }
}

std::unique_ptr<PictureRowReader> uprightRowsOrHeld(StoredRows stored,
                                                    const DecodeOptions& options) {
    if (stored.orientation > 2) {
        const PictureInfo& info = stored.rows->info();
        // Widened before multiplying: 40000 by 30000 pixels take 3.6 billion bytes, past a 32-bit
        // int.
        const std::uint64_t pictureBytes =
            std::uint64_t(info.width) * std::uint64_t(info.height) * 3;
        if (pictureBytes <= options.maxHeldBytes) return nullptr;
    }
    return uprightRows(std::move(stored));
}

}  // namespace greylab::formats::detail
