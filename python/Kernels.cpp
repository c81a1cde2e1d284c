#include "python/Kernels.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "session/RowChain.h"
#include "session/StepPlan.h"

namespace greylab::python {

namespace {

std::size_t cells(int count) { return static_cast<std::size_t>(count); }

// The chain writes its grey rows straight into the result array.
class ArrayRows final : public ChainRowSink {
  public:
    ArrayRows(std::uint8_t* first, int width) : first_(first), width_(cells(width)) {}
    std::uint8_t* rowFor(int row) override { return first_ + cells(row) * width_; }
    void finished(int /*row*/) override {}

  private:
    std::uint8_t* first_;
    std::size_t width_;
};

// The plan's steps on grey rows that lie one after the other from `grey`.
void runOnGreyRows(const std::uint8_t* grey, int height, int width, const StepPlan& plan,
                   std::uint8_t* out) {
    ArrayRows rows(out, width);
    RowChain chain(width, height, plan, RowChain::Output::GreyValues, rows);
    for (std::size_t i = 0; i < cells(height); ++i) chain.pushGrey(grey + cells(width) * i);
}

}  // namespace

void greyOfColour(const std::uint8_t* colour, int height, int width, std::uint8_t* grey) {
    ArrayRows rows(grey, width);
    RowChain chain(width, height, planOnGreyImage({}), RowChain::Output::GreyValues, rows);
    for (std::size_t i = 0; i < cells(height); ++i) chain.push(colour + 3 * cells(width) * i);
}

void runOnColourBands(int height, int width, const StepPlan& plan, const ColourBandReader& readBand,
                      std::uint8_t* grey) {
    ArrayRows rows(grey, width);
    RowChain chain(width, height, plan, RowChain::Output::GreyValues, rows);
    constexpr int kBandRows = 16;
    std::vector<std::uint8_t> band(3 * cells(width) * cells(kBandRows));
    for (int first = 0; first < height; first += kBandRows) {
        const int count = std::min(kBandRows, height - first);
        readBand(first, count, band.data());
        for (std::size_t k = 0; k < cells(count); ++k)
            chain.push(band.data() + 3 * cells(width) * k);
    }
}

void thresholdGrey(const std::uint8_t* grey, int height, int width, std::int32_t threshold,
                   std::uint8_t* binary) {
    runOnGreyRows(grey, height, width, planOnGreyImage({Step{Step::Kind::Threshold, threshold, 0}}),
                  binary);
}

void filterGrey(const std::uint8_t* grey, int height, int width, int maskRow,
                std::uint8_t* filtered) {
    runOnGreyRows(grey, height, width, planOnGreyImage({Step{Step::Kind::Filter, 0, maskRow}}),
                  filtered);
}

}  // namespace greylab::python
