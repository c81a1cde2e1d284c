#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"
#include "formats/png/PngFilterChoice.h"
#include "formats/png/PngSession.h"

namespace greylab::formats::detail {
namespace {

class PngEncoder final : public PictureEncoder {
  public:
    PngEncoder(int width, int height, bool grey, ByteSink sink)
        : PictureEncoder(width, height),
          grey_(grey),
          writing_(std::make_unique<PngWriting>()),
          samples_(std::size_t(width) * (grey ? 1 : 3)),
          previous_(samples_.size()),
          choosingFilters_(width > 1 && height > 1) {
        writing_->sink = std::move(sink);
        if (!guardedCreate(*writing_, std::uint32_t(width), std::uint32_t(height), grey)) fail();
    }

  protected:
    // libpng writes the first row itself, choosing among all five filters, which keeps
    // the buffers of every filter; from then on each row's filter is chosen here, the
    // way libpng would, and libpng applies only that one. The file's bytes are libpng's.
    // A picture one pixel wide or high uses fewer filters and is left to libpng.
    void encodeRow(const std::uint8_t* bgr) override {
        storedSamples(bgr, width(), grey_, samples_.data());
        if (choosingFilters_ && rowsWritten() > 0) {
            const int filter = chooseAdaptivePngFilter(samples_.data(), previous_.data(),
                                                       samples_.size(), grey_ ? 1 : 3);
            if (!guardedSetFilter(*writing_, filter)) fail();
        }
        if (!guardedWriteRow(*writing_, samples_.data())) fail();
        std::swap(samples_, previous_);
    }

    void complete() override {
        if (!guardedFinish(*writing_)) fail();
    }

  private:
    [[noreturn]] void fail() {
        if (writing_->sinkFailure) std::rethrow_exception(writing_->sinkFailure);
        if (writing_->png == nullptr || writing_->info == nullptr) throw std::bad_alloc();
        failPicture(PictureFormat::Png, writing_->failure.message);
    }

    bool grey_;
    // Held by address: libpng keeps a pointer to it.
    std::unique_ptr<PngWriting> writing_;
    std::vector<std::uint8_t> samples_;
    std::vector<std::uint8_t> previous_;  // the last row written
    bool choosingFilters_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makePngEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink) {
    return std::make_unique<PngEncoder>(width, height, options.grey, std::move(sink));
}

}  // namespace greylab::formats::detail
