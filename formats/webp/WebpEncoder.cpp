#include <webp/encode.h>

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kWebp = PictureFormat::Webp;

// libwebp encodes a whole picture at once, so the rows are gathered (as red, green, blue)
// and encoded by complete(); the file goes to the sink as libwebp writes it. WebP has no
// grey form: a grey picture is written with three equal channels, which lossless keeps
// exactly.
class WebpEncoder final : public PictureEncoder {
  public:
    WebpEncoder(int width, int height, int quality, ByteSink sink)
        : PictureEncoder(width, height),
          height_(height),
          quality_(quality),
          sink_(std::move(sink)),
          rgb_(std::size_t(width) * std::size_t(height) * 3) {}

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        storedSamples(bgr, width(), false, rgb_.data() + filled_);
        filled_ += std::size_t(width()) * 3;
    }

    void complete() override {
        WebPConfig config;
        WebPPicture picture;
        if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) throw std::bad_alloc();
        const bool lossless = quality_ == kQualityNotChosen;
        config.lossless = lossless ? 1 : 0;
        if (!lossless) config.quality = float(quality_);
        picture.use_argb = lossless ? 1 : 0;
        picture.width = width();
        picture.height = height_;
        picture.writer = &WebpEncoder::write;
        picture.custom_ptr = this;
        const bool imported = WebPPictureImportRGB(&picture, rgb_.data(), width() * 3) != 0;
        rgb_ = {};  // libwebp holds its own copy now
        const bool encoded = imported && WebPEncode(&config, &picture) != 0;
        const WebPEncodingError error = picture.error_code;
        WebPPictureFree(&picture);
        if (sinkFailure_) std::rethrow_exception(sinkFailure_);
        if (!imported || error == VP8_ENC_ERROR_OUT_OF_MEMORY ||
            error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
            throw std::bad_alloc();
        if (!encoded)
            failPicture(kWebp, "the picture could not be encoded (libwebp error " +
                                   std::to_string(int(error)) + ")");
    }

  private:
    // An exception from the sink cannot cross libwebp's C frames: it is parked, and libwebp
    // told to stop.
    static int write(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
        auto* self = static_cast<WebpEncoder*>(picture->custom_ptr);
        if (self->sinkFailure_) return 0;
        try {
            self->sink_(data, size);
            return 1;
        } catch (...) {
            self->sinkFailure_ = std::current_exception();
            return 0;
        }
    }

    int height_;
    int quality_;
    ByteSink sink_;
    std::vector<std::uint8_t> rgb_;
    std::size_t filled_ = 0;
    std::exception_ptr sinkFailure_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makeWebpEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink) {
    if (options.jpegQuality != kQualityNotChosen &&
        (options.jpegQuality < 1 || options.jpegQuality > 100))
        failPicture(kWebp,
                    "quality " + std::to_string(options.jpegQuality) + " is outside 1 to 100");
    if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
        failPicture(kWebp, "a picture of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels is larger than the format's " +
                               std::to_string(WEBP_MAX_DIMENSION) + " pixels a side");
    return std::make_unique<WebpEncoder>(width, height, options.jpegQuality, std::move(sink));
}

}  // namespace greylab::formats::detail
