#include "batch/BandedRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "batch/HandOverQueue.h"
#include "session/RowChain.h"

namespace greylab::batch {

namespace {

// Bands of about a mebibyte: large enough that handing one over costs nothing beside its
// decoding, small enough that the bands in flight stay a few mebibytes however wide the
// picture.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
constexpr std::size_t kMostBandRows = 256;
// One being filled, one being written, two waiting between them, so that neither thread
// waits for the other while their speeds vary from band to band.
constexpr int kBandsInFlight = 4;

struct Band {
    std::vector<std::uint8_t> pixels;
    int rows = 0;
    bool last = false;           // no band follows
    std::exception_ptr failure;  // the reading thread's, after the band's rows
};

using Bands = HandOverQueue<Band>;

// The chain's output rows, written straight into bands taken from the spare ones; each band
// is handed to the writer as it fills. Once the writer has stopped, rows go to a row of its
// own, dropped.
class BandFiller final : public ChainRowSink {
  public:
    BandFiller(std::size_t rowBytes, int bandRows, Bands& spare, Bands& filled)
        : rowBytes_(rowBytes),
          bandRows_(bandRows),
          spare_(spare),
          filled_(filled),
          dropped_(rowBytes) {}

    bool stopped() const { return stopped_; }

    void start() { takeSpare(); }

    std::uint8_t* rowFor(int) override {
        if (stopped_) return dropped_.data();
        return current_.pixels.data() + static_cast<std::size_t>(current_.rows) * rowBytes_;
    }

    void finished(int) override {
        if (stopped_ || ++current_.rows < bandRows_) return;
        filled_.put(std::move(current_));
        takeSpare();
    }

    // The rows so far and, when reading stopped on one, the failure.
    void end(std::exception_ptr failure) {
        current_.last = true;
        current_.failure = std::move(failure);
        filled_.put(std::move(current_));
    }

  private:
    void takeSpare() {
        std::optional<Band> spare = spare_.take();
        stopped_ = !spare;
        current_ = spare ? std::move(*spare) : Band();
        current_.rows = 0;
    }

    std::size_t rowBytes_;
    int bandRows_;
    Bands& spare_;
    Bands& filled_;
    Band current_;
    std::vector<std::uint8_t> dropped_;
    bool stopped_ = false;
};

// The reading thread's whole work; a failure ends it and goes to the writer with the rows
// before it.
void readRows(formats::PictureRowReader& source, RowChain& chain, BandFiller& filler) {
    try {
        filler.start();
        std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(source.info().width));
        while (source.rowsRead() < source.info().height && !filler.stopped()) {
            source.readRow(row.data());
            chain.push(row.data());
        }
        filler.end(nullptr);
    } catch (...) {
        filler.end(std::current_exception());
    }
}

// Closes both queues before joining, so that the reading thread, whatever it waits for,
// returns at once when the writer stops early.
class ReadingThread {
  public:
    template <typename Work>
    ReadingThread(Bands& spare, Bands& filled, Work work)
        : spare_(spare), filled_(filled), thread_(std::move(work)) {}
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    ~ReadingThread() {
        spare_.close();
        filled_.close();
        thread_.join();
    }

  private:
    Bands& spare_;
    Bands& filled_;
    std::thread thread_;
};

}  // namespace

void runRowsInBands(formats::PictureRowReader& source, const StepPlan& plan,
                    formats::PictureFileWriter& destination) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(source.info().width);
    const int bandRows =
        static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, kMostBandRows));
    Bands spare;
    Bands filled;
    for (int i = 0; i < kBandsInFlight; ++i) {
        Band band;
        band.pixels.resize(rowBytes * static_cast<std::size_t>(bandRows));
        spare.put(std::move(band));
    }
    BandFiller filler(rowBytes, bandRows, spare, filled);
    RowChain chain(source.info().width, source.info().height, plan, RowChain::Output::Bgr24,
                   filler);
    // Declared last, so that it is joined before anything it uses is destroyed.
    const ReadingThread reading(spare, filled, [&] { readRows(source, chain, filler); });
    for (;;) {
        std::optional<Band> band = filled.take();
        // Only this thread closes the queues, so a band always comes.
        if (!band) throw std::logic_error("the reading thread stopped without a last band");
        for (int r = 0; r < band->rows; ++r)
            destination.writeRow(band->pixels.data() + static_cast<std::size_t>(r) * rowBytes);
        if (band->failure) std::rethrow_exception(band->failure);
        if (band->last) return;
        spare.put(std::move(*band));
    }
}

}  // namespace greylab::batch
