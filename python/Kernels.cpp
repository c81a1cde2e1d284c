#include "python/Kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "imaging/Binarise.h"
#include "imaging/FilterMasks.h"
#include "imaging/FilterRows.h"
#include "imaging/GreyTone.h"

namespace greylab::python {

namespace {

std::size_t cells(int count) { return static_cast<std::size_t>(count); }

// The row functions also write every result as a 24-bit grey pixel, for a view to paint.
// Here nobody paints them: they go to a scratch row, and the rows are taken in pieces of
// kPiece pixels so that it stays in the first-level cache (each pixel's result depends on
// that pixel alone).
constexpr std::size_t kPiece = 2048;

// work(first, count) for the pixels of `total`, piece by piece.
template <typename Work>
void inPieces(std::size_t total, Work&& work) {
    for (std::size_t first = 0; first < total; first += kPiece)
        work(first, std::min(kPiece, total - first));
}

// The filtered rows go straight into the result array.
class ArrayRows final : public FilteredRowSink {
  public:
    ArrayRows(std::uint8_t* first, int width) : first_(first), width_(cells(width)) {}
    std::uint8_t* rowFor(int row) override { return first_ + cells(row) * width_; }
    void finished(int /*row*/) override {}

  private:
    std::uint8_t* first_;
    std::size_t width_;
};

}  // namespace

void greyOfColour(const std::uint8_t* colour, int height, int width, std::uint8_t* grey) {
    std::vector<std::uint8_t> scratch(3 * kPiece);
    inPieces(cells(height) * cells(width), [&](std::size_t first, std::size_t count) {
        greyToneRow(colour + 3 * first, scratch.data(), grey + first, count);
    });
}

void thresholdGrey(const std::uint8_t* grey, int height, int width, std::int32_t threshold,
                   std::uint8_t* binary) {
    std::vector<std::uint8_t> scratch(3 * kPiece);
    inPieces(cells(height) * cells(width), [&](std::size_t first, std::size_t count) {
        std::memcpy(binary + first, grey + first, count);
        binariseRowInPlace(binary + first, scratch.data(), count, threshold);
    });
}

void filterGrey(const std::uint8_t* grey, int height, int width, int maskRow,
                std::uint8_t* filtered) {
    const FilterMask& mask = kFilterMaskTable[cells(maskRow)];
    FilterRows stage(width, height, mask.weights.data(), mask.timesNine);
    ArrayRows sink(filtered, width);
    for (std::size_t i = 0; i < cells(height); ++i) stage.take(grey + cells(width) * i, sink);
}

}  // namespace greylab::python
