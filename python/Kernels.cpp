#include "python/Kernels.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "session/RowChain.h"
#include "session/StepPlan.h"

namespace greylab::python {

namespace {

std::size_t cells(int count) { return static_cast<std::size_t>(count); }

// The chain writes its grey rows straight into the result array, streamed to memory when
// the whole call's input and output (`inputBytes`, `outputBytes`) outgrow the caches.
class ArrayRows final : public ChainRowSink {
  public:
    ArrayRows(std::uint8_t* first, int width, std::size_t inputBytes, std::size_t outputBytes)
        : first_(first), width_(cells(width)), stores_(valueStoresFor(inputBytes, outputBytes)) {}
    std::uint8_t* rowFor(int row) override { return first_ + cells(row) * width_; }
    void finished(int /*row*/) override {}
    RowStores valueStores() const override { return stores_; }

  private:
    std::uint8_t* first_;
    std::size_t width_;
    RowStores stores_;
};

// The plan's steps on grey rows that lie one after the other from `grey`, part of an array
// of `arrayCells` pixels.
void runOnGreyRows(const std::uint8_t* grey, int height, int width, const StepPlan& plan,
                   std::uint8_t* out, std::size_t arrayCells) {
    ArrayRows rows(out, width, arrayCells, arrayCells);
    RowChain chain(width, height, plan, RowChain::Output::GreyValues, rows);
    for (std::size_t i = 0; i < cells(height); ++i) chain.pushGrey(grey + cells(width) * i);
}

// Pixels a part must have at least before a call splits its rows between threads: on fewer,
// starting a thread costs about what it saves.
constexpr std::size_t kPixelsAPart = std::size_t{1} << 20;

// `work(first, count)` on the rows of a height × width array, split into parts run at once
// on the processors when it is large, the calling thread taking the first: for the steps
// that read and write each row alone (the grey tone, a threshold), so that each part's
// chain needs no row of another's. Each part's rows are the same bytes either way.
void inRowParts(int height, int width, const std::function<void(int, int)>& work) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min(
        {processors, cells(height) * cells(width) / kPixelsAPart + 1, cells(std::max(height, 1))});
    const auto firstRow = [&](std::size_t part) {
        return static_cast<int>(cells(height) * part / parts);
    };
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t part) {
        try {
            work(firstRow(part), firstRow(part + 1) - firstRow(part));
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;  // joined as they go, before `failures` is read
        for (std::size_t part = 1; part < parts; ++part) others.emplace_back(run, part);
        run(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace

void greyOfColour(const std::uint8_t* colour, int height, int width, std::uint8_t* grey) {
    inRowParts(height, width, [&](int first, int count) {
        const std::size_t arrayCells = cells(height) * cells(width);
        ArrayRows rows(grey + cells(first) * cells(width), width, 3 * arrayCells, arrayCells);
        RowChain chain(width, count, planOnGreyImage({}), RowChain::Output::GreyValues, rows);
        const std::uint8_t* from = colour + 3 * cells(first) * cells(width);
        for (std::size_t i = 0; i < cells(count); ++i) chain.push(from + 3 * cells(width) * i);
    });
}

void runOnColourBands(int height, int width, const StepPlan& plan, const ColourBandReader& readBand,
                      std::uint8_t* grey) {
    // The bands are read into the cache; only the result goes to memory.
    ArrayRows rows(grey, width, 0, cells(height) * cells(width));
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
    const StepPlan plan = planOnGreyImage({Step{Step::Kind::Threshold, threshold, 0}});
    inRowParts(height, width, [&](int first, int count) {
        const std::size_t at = cells(first) * cells(width);
        runOnGreyRows(grey + at, count, width, plan, binary + at, cells(height) * cells(width));
    });
}

void filterGrey(const std::uint8_t* grey, int height, int width, int maskRow,
                std::uint8_t* filtered) {
    runOnGreyRows(grey, height, width, planOnGreyImage({Step{Step::Kind::Filter, 0, maskRow}}),
                  filtered, cells(height) * cells(width));
}

}  // namespace greylab::python
