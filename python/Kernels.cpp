#include "python/Kernels.h"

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

// The row functions also write every result as a 24-bit grey pixel, for a view to paint;
// here nobody paints them, so they go to one scratch row that stays in the cache.
class PixelScratch {
  public:
    explicit PixelScratch(int width) : row_(3 * cells(width)) {}
    std::uint8_t* row() noexcept { return row_.data(); }

  private:
    std::vector<std::uint8_t> row_;
};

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
    PixelScratch scratch(width);
    const std::size_t w = cells(width);
    for (std::size_t i = 0; i < cells(height); ++i)
        greyToneRow(colour + 3 * w * i, scratch.row(), grey + w * i, w);
}

void thresholdGrey(const std::uint8_t* grey, int height, int width, std::int32_t threshold,
                   std::uint8_t* binary) {
    PixelScratch scratch(width);
    const std::size_t w = cells(width);
    for (std::size_t i = 0; i < cells(height); ++i) {
        std::uint8_t* row = binary + w * i;
        std::memcpy(row, grey + w * i, w);
        binariseRowInPlace(row, scratch.row(), w, threshold);
    }
}

void filterGrey(const std::uint8_t* grey, int height, int width, int maskRow,
                std::uint8_t* filtered) {
    const FilterMask& mask = kFilterMaskTable[cells(maskRow)];
    FilterRows stage(width, height, mask.weights.data(), mask.timesNine);
    ArrayRows sink(filtered, width);
    for (std::size_t i = 0; i < cells(height); ++i) stage.take(grey + cells(width) * i, sink);
}

}  // namespace greylab::python
