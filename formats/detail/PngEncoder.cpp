/*
 * Writes an 8-bit grey or colour PNG row by row, passing the compressed bytes to the caller's sink
 * as libspng produces them. The constructor sets up the stream, the header and progressive
 * encoding in that order, so rows can follow at once. Errors from libspng and exceptions from the
 * sink both end up in one place, which throws.
 */
#include <spng.h>

#include <exception>
#include <new>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"

namespace greylab::formats::detail {
namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

class PngEncoder final : public PictureEncoder {
  public:
    // The sample buffer holds exactly one stored row, so a width of 100 takes 100 bytes in grey
    // and 300 in colour.
    PngEncoder(int width, int height, bool grey, ByteSink sink)
        : PictureEncoder(width, height),
          grey_(grey),
          sink_(std::move(sink)),
          context_(spng_ctx_new(SPNG_CTX_ENCODER)),
          samples_(std::size_t(width) * (grey ? 1 : 3)) {
        if (!context_) throw std::bad_alloc();
        // libspng keeps this address for its callbacks, so the encoder must stay where it was
        // built.
        check(spng_set_png_stream(context_.get(), writeToSink, this));
        spng_ihdr header{};
        header.width = std::uint32_t(width);
        header.height = std::uint32_t(height);
        header.bit_depth = 8;
        header.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR;
        check(spng_set_ihdr(context_.get(), &header));
        // Without an image this only prepares for rows. The finalize flag makes the last row also
        // write the end of the file.
        check(spng_encode_image(context_.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        storedSamples(bgr, width(), grey_, samples_.data());
        const int error = spng_encode_row(context_.get(), samples_.data(), samples_.size());
        // SPNG_EOI is how libspng reports that the last row has been taken, so it is not a
        // failure.
        if (error != 0 && error != SPNG_EOI) fail(error);
    }

    // The last row's SPNG_EOI has already written the image data's end and IEND.
    void complete() override {}

  private:
    // libspng calls the sink through a C function pointer: nothing may unwind through it,
    // so a failure of the sink is parked and thrown again on our side.
    static int writeToSink(spng_ctx*, void* user, void* bytes, std::size_t size) {
        auto* encoder = static_cast<PngEncoder*>(user);
        try {
            encoder->sink_(static_cast<const std::uint8_t*>(bytes), size);
            return 0;
        } catch (...) {
            encoder->sinkFailure_ = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }

    [[noreturn]] void fail(int error) {
        // The sink's own exception goes first; otherwise the caller would see only the general I/O
        // error that stood in for it.
        if (sinkFailure_) std::rethrow_exception(sinkFailure_);
        if (error == SPNG_EMEM) throw std::bad_alloc();
        failPicture(PictureFormat::Png, spng_strerror(error));
    }

    void check(int error) {
        if (error != 0) fail(error);
    }

    bool grey_;
    ByteSink sink_;
    std::exception_ptr sinkFailure_;
    std::unique_ptr<spng_ctx, ContextFree> context_;
    std::vector<std::uint8_t> samples_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makePngEncoder(int width, int height, const EncodeOptions& options,
                                               ByteSink sink) {
    return std::make_unique<PngEncoder>(width, height, options.grey, std::move(sink));
}

}  // namespace greylab::formats::detail
