#include "formats/detail/TurnedRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/detail/Orientation.h"
#include "formats/detail/SpillFile.h"

namespace greylab::formats::detail {
namespace {

// Stored columns a band holds (one band of upright rows, for the orientations that swap
// the sides), and stored rows gathered before they are spread over the bands.
constexpr std::size_t kBandColumns = 64;
constexpr std::size_t kGatheredRows = 64;

PictureInfo uprightInfo(const PictureInfo& stored, int orientation) {
    PictureInfo info = stored;
    if (swapsSides(orientation)) std::swap(info.width, info.height);
    return info;
}

class TurnedRows final : public PictureRowReader {
  public:
    TurnedRows(std::unique_ptr<PictureRowReader> stored, int orientation)
        : PictureRowReader(uprightInfo(stored->info(), orientation)),
          stored_(std::move(stored)),
          orientation_(orientation),
          storedWidth_(std::size_t(stored_->info().width)),
          storedHeight_(std::size_t(stored_->info().height)),
          spill_(stored_->info().format) {}

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        if (rowsRead() == 0) setAside();
        const auto u = std::size_t(rowsRead());
        if (!swapsSides(orientation_)) {
            // Orientations 2 to 4: a stored row, taken from the bottom for 3 and 4, mirrored
            // for 2 and 3.
            const std::size_t y = orientation_ == 2 ? u : storedHeight_ - 1 - u;
            spill_.read(y * storedWidth_ * 3, bgr, storedWidth_ * 3);
            if (orientation_ != 4) mirrorRow(bgr, storedWidth_);
            return;
        }
        // Orientations 5 to 8: upright row u is stored column x, bottom to top for 7 and 8;
        // upright column c is stored row c (5 and 8) or the row counted from the bottom.
        const std::size_t x = orientation_ == 7 || orientation_ == 8 ? storedWidth_ - 1 - u : u;
        const std::size_t band = x / kBandColumns;
        if (band != loadedBand_) loadBand(band);
        const std::size_t columns = bandColumns(band);
        const std::uint8_t* column = band_.data() + 3 * (x - band * kBandColumns);
        const bool fromBottom = orientation_ == 6 || orientation_ == 7;
        for (std::size_t c = 0; c < storedHeight_; ++c) {
            const std::size_t y = fromBottom ? storedHeight_ - 1 - c : c;
            std::memcpy(bgr + 3 * c, column + 3 * y * columns, 3);
        }
    }

  private:
    std::size_t bandColumns(std::size_t band) const {
        return std::min(kBandColumns, storedWidth_ - band * kBandColumns);
    }
    // Where a band's region starts: every band before it is full.
    std::uint64_t bandStart(std::size_t band) const {
        return std::uint64_t(band) * kBandColumns * storedHeight_ * 3;
    }

    // Every stored row into the spill file: whole rows in order for the orientations that
    // keep the sides; else each band of columns in a region of its own, row after row, so
    // that a band of upright rows is one read.
    void setAside() {
        const std::size_t rowBytes = storedWidth_ * 3;
        const bool swaps = swapsSides(orientation_);
        std::vector<std::uint8_t> gathered(rowBytes * (swaps ? kGatheredRows : 1));
        std::vector<std::uint8_t> piece;
        for (std::size_t top = 0; top < storedHeight_;) {
            const std::size_t rows = swaps ? std::min(kGatheredRows, storedHeight_ - top) : 1;
            for (std::size_t r = 0; r < rows; ++r) stored_->readRow(&gathered[r * rowBytes]);
            if (!swaps) {
                spill_.write(std::uint64_t(top) * rowBytes, gathered.data(), rowBytes);
            } else {
                for (std::size_t band = 0; band * kBandColumns < storedWidth_; ++band) {
                    const std::size_t columnBytes = bandColumns(band) * 3;
                    piece.resize(rows * columnBytes);
                    for (std::size_t r = 0; r < rows; ++r)
                        std::memcpy(&piece[r * columnBytes],
                                    &gathered[r * rowBytes + band * kBandColumns * 3], columnBytes);
                    spill_.write(bandStart(band) + std::uint64_t(top) * columnBytes, piece.data(),
                                 piece.size());
                }
            }
            top += rows;
        }
    }

    void loadBand(std::size_t band) {
        band_.resize(bandColumns(band) * 3 * storedHeight_);
        spill_.read(bandStart(band), band_.data(), band_.size());
        loadedBand_ = band;
    }

    std::unique_ptr<PictureRowReader> stored_;
    int orientation_;
    std::size_t storedWidth_;
    std::size_t storedHeight_;
    SpillFile spill_;
    std::vector<std::uint8_t> band_;
    std::size_t loadedBand_ = SIZE_MAX;
};

}  // namespace

std::unique_ptr<PictureRowReader> turnThroughSpill(std::unique_ptr<PictureRowReader> stored,
                                                   int orientation) {
    return std::make_unique<TurnedRows>(std::move(stored), orientation);
}

}  // namespace greylab::formats::detail
