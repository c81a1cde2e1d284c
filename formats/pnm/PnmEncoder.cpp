/*
 * Writes a raw netpbm picture, "P5" for grey or "P6" for colour. The constructor builds the header
 * and a buffer for one row; encodeRow then converts each row into that buffer and passes it to the
 * sink at once, so memory stays at one row whatever the height.
 */
#include <string>
#include <vector>

#include "formats/detail/Encoders.h"

namespace greylab::formats::detail {
namespace {

class PnmEncoder final : public PictureEncoder {
  public:
    PnmEncoder(int width, int height, bool grey, ByteSink sink)
        : PictureEncoder(width, height),
          grey_(grey),
          sink_(std::move(sink)),
          samples_(std::size_t(width) * (grey ? 1 : 3)) {
        // The maxval 255 makes a sample one byte. A 640 by 480 colour picture gets "P6\n640
        // 480\n255\n", 15 bytes, whose last newline parts the header from the raster.
        const std::string header = std::string(grey ? "P5" : "P6") + "\n" + std::to_string(width) +
                                   " " + std::to_string(height) + "\n255\n";
        pendingHeader_.assign(header.begin(), header.end());
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        // The header waits for the first row, so that nothing reaches the sink from a
        // picture that is never written.
        if (!pendingHeader_.empty()) {
            sink_(pendingHeader_.data(), pendingHeader_.size());
            // Being empty marks the header as sent, so later rows skip it.
            pendingHeader_.clear();
        }
        storedSamples(bgr, width(), grey_, samples_.data());
        sink_(samples_.data(), samples_.size());
    }

    void complete() override {}

  private:
    bool grey_;
    ByteSink sink_;
    std::vector<std::uint8_t> samples_;
    std::vector<std::uint8_t> pendingHeader_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makePnmEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink) {
    return std::make_unique<PnmEncoder>(width, height, options.grey, std::move(sink));
}

}  // namespace greylab::formats::detail
