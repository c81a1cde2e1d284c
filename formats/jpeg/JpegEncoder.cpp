/*
 * Encodes a picture as JPEG row by row through libjpeg-turbo, passing the compressed bytes to the
 * caller's sink. makeJpegEncoder checks the options, the constructor sets up the compressor,
 * encodeRow starts it on the first row, and complete finishes the stream. The guarded calls report
 * failure by returning false, which fail() turns into an exception.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"
#include "formats/jpeg/JpegSession.h"

namespace greylab::formats::detail {
namespace {

class JpegEncoder final : public PictureEncoder {
  public:
    JpegEncoder(int width, int height, const EncodeOptions& options, ByteSink sink)
        : PictureEncoder(width, height),
          grey_(options.grey),
          compression_(std::make_unique<JpegCompression>()) {
        if (grey_) samples_.resize(std::size_t(width));
        JpegCompression& c = *compression_;
        c.sink = std::move(sink);
        // fail() reads compression_, which the initialiser list has already built. When it throws
        // from here, the members are destroyed and no encoder comes into being.
        if (!guardedCreate(c)) fail();
        c.info.image_width = JDIMENSION(width);
        c.info.image_height = JDIMENSION(height);
        c.info.input_components = grey_ ? 1 : 3;
        // libjpeg-turbo reads our blue, green, red rows as they are.
        c.info.in_color_space = grey_ ? JCS_GRAYSCALE : JCS_EXT_BGR;
        // Multiplied in 64 bits: 65500 x 65500 is 4290250000, too much for a 32-bit int.
        const bool optimise =
            std::uint64_t(width) * std::uint64_t(height) <= kMaxOptimisedJpegPixels;
        if (!guardedConfigure(c, options.jpegQuality, optimise)) fail();
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        // The header is written with the first row, so a picture that is never written
        // sends nothing to the sink.
        if (!started_ && !guardedStart(*compression_)) fail();
        started_ = true;
        const std::uint8_t* row = bgr;
        // samples_ is one row long and is overwritten by each row, so row is good only until the
        // next call.
        if (grey_) {
            storedSamples(bgr, width(), true, samples_.data());
            row = samples_.data();
        }
        if (!guardedWriteRow(*compression_, row)) fail();
    }

    void complete() override {
        if (!guardedFinish(*compression_)) fail();
    }

  private:
    [[noreturn]] void fail() {
        // An exception kept from the sink goes first and is rethrown unchanged, so the caller sees
        // its own error and not libjpeg's message about it.
        if (compression_->sinkFailure) std::rethrow_exception(compression_->sinkFailure);
        failPicture(PictureFormat::Jpeg, compression_->failure.message);
    }

    bool grey_;
    bool started_ = false;
    std::vector<std::uint8_t> samples_;
    // Held by address: libjpeg keeps pointers into it.
    std::unique_ptr<JpegCompression> compression_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makeJpegEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink) {
    // Checked before a compressor exists: 1 and 100 pass, 0 and 101 are refused.
    if (options.jpegQuality < 1 || options.jpegQuality > 100)
        failPicture(PictureFormat::Jpeg,
                    "quality " + std::to_string(options.jpegQuality) + " is outside 1 to 100");
    // A side of exactly JPEG_MAX_DIMENSION is still accepted.
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        failPicture(PictureFormat::Jpeg, "a picture of " + std::to_string(width) + " x " +
                                             std::to_string(height) +
                                             " pixels is larger than the format's " +
                                             std::to_string(JPEG_MAX_DIMENSION) + " pixels a side");
    return std::make_unique<JpegEncoder>(width, height, options, std::move(sink));
}

}  // namespace greylab::formats::detail
