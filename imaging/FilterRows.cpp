#include "imaging/FilterRows.h"

#include <cstring>

#include "imaging/RowConvolver.h"

namespace greylab {

namespace {
std::size_t cells(int count) { return static_cast<std::size_t>(count); }
}  // namespace

FilterRows::FilterRows(int width, int height, const float mask[9], bool timesNine)
    : width_(width), height_(height), convolve_(mask, timesNine) {
    if (convolves()) window_.resize(3 * cells(width));
}

std::uint8_t* FilterRows::kept(int row) noexcept {
    return window_.data() + cells(row % 3) * cells(width_);
}

void FilterRows::emitZeros(int row, FilteredRowSink& sink) {
    std::memset(sink.rowFor(row), 0, cells(width_));
    sink.finished(row);
}

void FilterRows::take(const std::uint8_t* source, FilteredRowSink& sink) {
    if (taken_ >= height_) return;
    const int i = taken_++;
    if (!convolves()) {
        emitZeros(i, sink);
        return;
    }
    if (i >= 2) {
        // The new row is read where it lies, so that reading it from memory overlaps the
        // arithmetic; it is kept afterwards, in the slot of row i − 2, no longer needed.
        std::uint8_t* out = sink.rowFor(i - 1);
        convolve_(kept(i - 2), kept(i - 1), source, width_, out);
        out[0] = 0;
        out[width_ - 1] = 0;
        sink.finished(i - 1);
    }
    std::memcpy(kept(i), source, cells(width_));
    // The zero rows come last: their place may be the source row itself.
    if (i == 0) emitZeros(0, sink);
    if (i == height_ - 1) emitZeros(i, sink);
}

}  // namespace greylab
