#include <exception>
#include <new>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"
#include "formats/png/PngSession.h"

namespace greylab::formats::detail {
namespace {

class PngEncoder final : public PictureEncoder {
  public:
    PngEncoder(int width, int height, bool grey, ByteSink sink)
        : PictureEncoder(width, height),
          grey_(grey),
          writing_(std::make_unique<PngWriting>()),
          samples_(std::size_t(width) * (grey ? 1 : 3)) {
        writing_->sink = std::move(sink);
        if (!guardedCreate(*writing_, std::uint32_t(width), std::uint32_t(height), grey)) fail();
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        storedSamples(bgr, width(), grey_, samples_.data());
        if (!guardedWriteRow(*writing_, samples_.data())) fail();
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
};

}  // namespace

std::unique_ptr<PictureEncoder> makePngEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink) {
    return std::make_unique<PngEncoder>(width, height, options.grey, std::move(sink));
}

}  // namespace greylab::formats::detail
