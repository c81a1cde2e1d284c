#include "batch/BandedRows.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "batch/HandOverQueue.h"
#include "session/RowChain.h"

namespace greylab::batch {

namespace {

using formats::PictureRowReader;

// Bands of about a mebibyte: large enough that handing one over costs nothing beside its
// decoding, small enough that the bands in flight stay a few mebibytes however wide the
// picture.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
constexpr std::size_t kMostBandRows = 256;
// One being filled, one being written, two waiting between them, so that neither thread
// waits for the other while their speeds vary from band to band.
constexpr int kBandsInFlight = 4;

struct Band {
    std::vector<std::uint8_t> pixels;  // rows of the source, 3 × width bytes each
    int rows = 0;
    bool last = false;           // no band follows
    std::exception_ptr failure;  // the reading thread's, after the band's rows
};

using Bands = HandOverQueue<Band>;

// The reading thread's whole work: spare bands filled with decoded rows and handed to the
// writer, until the last row, the first failure, or the writer stopping. A failure goes to
// the writer after the rows before it.
class RowReading {
  public:
    RowReading(PictureRowReader& source, std::size_t rowBytes, int bandRows, Bands& spare,
               Bands& filled)
        : source_(source),
          rowBytes_(rowBytes),
          bandRows_(bandRows),
          spare_(spare),
          filled_(filled) {}

    // Asks the thread to stop after the row it is decoding.
    void stop() { stopping_ = true; }

    void operator()() {
        Band band;
        try {
            while (!stopping_) {
                std::optional<Band> next = spare_.take();
                if (!next) return;
                band = std::move(*next);
                fill(band);
                const bool last = band.last;
                // Left empty, so that a failure to hand it over sends no rows twice.
                filled_.put(std::exchange(band, Band()));
                if (last) return;
            }
        } catch (...) {
            band.last = true;
            band.failure = std::current_exception();
            filled_.put(std::move(band));
        }
    }

  private:
    void fill(Band& band) {
        const int height = source_.info().height;
        band.rows = 0;
        while (band.rows < bandRows_ && source_.rowsRead() < height && !stopping_) {
            source_.readRow(band.pixels.data() + static_cast<std::size_t>(band.rows) * rowBytes_);
            ++band.rows;
        }
        band.last = source_.rowsRead() == height;
    }

    PictureRowReader& source_;
    std::size_t rowBytes_;
    int bandRows_;
    Bands& spare_;
    Bands& filled_;
    std::atomic<bool> stopping_{false};
};

// Stops the reading and closes both queues before joining, so that the reading thread,
// whatever it waits for, returns at once when the writer stops early.
class ReadingThread {
  public:
    ReadingThread(RowReading& reading, Bands& spare, Bands& filled)
        : reading_(reading), spare_(spare), filled_(filled), thread_(std::ref(reading)) {}
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    ~ReadingThread() {
        reading_.stop();
        spare_.close();
        filled_.close();
        thread_.join();
    }

  private:
    RowReading& reading_;
    Bands& spare_;
    Bands& filled_;
    std::thread thread_;
};

}  // namespace

void runRowsInBands(PictureRowReader& source, const StepPlan& plan,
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
    // The steps run on this thread, beside the encoder: decoding alone costs about what the
    // steps and the encoding cost together.
    RowHandOff toDestination(rowBytes, [&](const std::uint8_t* bgr) { destination.writeRow(bgr); });
    RowChain chain(source.info().width, source.info().height, plan, RowChain::Output::Bgr24,
                   toDestination);
    RowReading reading(source, rowBytes, bandRows, spare, filled);
    // Declared last, so that it is joined before anything it uses is destroyed.
    const ReadingThread readingThread(reading, spare, filled);
    for (;;) {
        std::optional<Band> band = filled.take();
        // Only this thread closes the queues, so a band always comes.
        if (!band) throw std::logic_error("the reading thread stopped without a last band");
        for (int r = 0; r < band->rows; ++r)
            chain.push(band->pixels.data() + static_cast<std::size_t>(r) * rowBytes);
        if (band->failure) std::rethrow_exception(band->failure);
        if (band->last) return;
        spare.put(std::move(*band));
    }
}

}  // namespace greylab::batch
