/*
 * Writes a picture, given row by row as blue, green, red bytes, as an AVIF file. makeAvifEncoder
 * checks the quality and builds the encoder, whose constructor allocates the image and keeps
 * pointers into its planes. encodeRow fills the planes one row per call; complete() then
 * compresses them and has libheif hand the file's bytes to write, which passes them to the
 * caller's sink. The rows must all be in before complete(), which frees the image, so an encoder
 * serves one picture.
 */
#include <libheif/heif.h>

#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kAvif = PictureFormat::Heif;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};

// Out of memory becomes std::bad_alloc, other failures a picture error with libheif's text. A null
// message is replaced by an empty one, since a std::string cannot be joined to a null pointer.
void check(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    if (error.code == heif_error_Memory_allocation_error) throw std::bad_alloc();
    failPicture(PictureFormat::Heif, std::string("the picture could not be encoded as AVIF: ") +
                                         (error.message != nullptr ? error.message : ""));
}

// An AVIF file through libheif and libaom. The picture is gathered into libheif's planes
// (grey into one, colour into red, green and blue) and encoded by complete(). Without a
// chosen quality it is lossless: colour is then kept as red, green, blue at full chroma
// resolution (the identity matrix), as no conversion to luma and chroma is exact.
class AvifEncoder final : public PictureEncoder {
  public:
    AvifEncoder(int width, int height, bool grey, int quality, ByteSink sink)
        : PictureEncoder(width, height), grey_(grey), quality_(quality), sink_(std::move(sink)) {
        heif_image* raw = nullptr;
        check(heif_image_create(width, height,
                                grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                                grey ? heif_chroma_monochrome : heif_chroma_444, &raw));
        // Owned before the next check can throw: when a constructor throws, its finished members
        // are still destroyed, and image_ then releases the image.
        image_.reset(raw);
        if (grey) {
            check(heif_image_add_plane(raw, heif_channel_Y, width, height, 8));
            planes_[0] = heif_image_get_plane(raw, heif_channel_Y, &strides_[0]);
        } else {
            const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
            for (int c = 0; c < 3; ++c) {
                check(heif_image_add_plane(raw, channels[c], width, height, 8));
                planes_[c] = heif_image_get_plane(raw, channels[c], &strides_[c]);
            }
        }
    }

  protected:
    void encodeRow(const std::uint8_t* bgr) override {
        const std::size_t w = std::size_t(width());
        for (int c = 0; c < (grey_ ? 1 : 3); ++c) {
            // Steps by libheif's stride, which may be wider than the row's pixels.
            std::uint8_t* out = planes_[c] + std::size_t(row_) * std::size_t(strides_[c]);
            // For colour, c = 0 takes byte 2 of each pixel, so pixel 5's red is bgr[17]. Grey
            // takes byte 0 alone, so the three bytes of a grey pixel must be equal.
            const int from = grey_ ? 0 : 2 - c;  // red, green, blue from blue, green, red
            for (std::size_t x = 0; x < w; ++x) out[x] = bgr[3 * x + std::size_t(from)];
        }
        ++row_;
    }

    void complete() override {
        const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
        if (!context) throw std::bad_alloc();
        heif_encoder* rawEncoder = nullptr;
        check(
            heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder));
        const std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
        const std::unique_ptr<heif_encoding_options, OptionsDeleter> options(
            heif_encoding_options_alloc());
        const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(
            heif_nclx_color_profile_alloc());
        if (!options || !nclx) throw std::bad_alloc();
        nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
        nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
        nclx->full_range_flag = 1;
        if (quality_ == kQualityNotChosen) {
            check(heif_encoder_set_lossless(encoder.get(), 1));
            // Full chroma must be asked for as well: halved chroma resolution would lose detail
            // however exactly the planes were then coded.
            check(heif_encoder_set_parameter_string(encoder.get(), "chroma", "444"));
            nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        } else {
            check(heif_encoder_set_lossy_quality(encoder.get(), quality_));
            nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
        }
        // Borrowed, not handed over: nclx keeps the profile and must live until the encoding call
        // returns.
        options->output_nclx_profile = nclx.get();
        check(heif_context_encode_image(context.get(), image_.get(), encoder.get(), options.get(),
                                        nullptr));
        // The compressed picture is now in the context, so the raw planes are freed before the
        // file is written. planes_ dangles from here on, and encodeRow must not be called again.
        image_.reset();

        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = &AvifEncoder::write;
        const heif_error written = heif_context_write(context.get(), &writer, this);
        // Comes before check: a sink's exception also reaches libheif as a write error, and
        // checking that first would hide the sink's own exception behind a picture error.
        if (sinkFailure_) std::rethrow_exception(sinkFailure_);
        check(written);
    }

  private:
    // An exception from the sink cannot cross libheif's C frames: it is parked and thrown
    // again once libheif returns.
    static heif_error write(heif_context*, const void* data, std::size_t size, void* self) {
        auto* encoder = static_cast<AvifEncoder*>(self);
        try {
            encoder->sink_(static_cast<const std::uint8_t*>(data), size);
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
        } catch (...) {
            encoder->sinkFailure_ = std::current_exception();
            return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data,
                              "the output could not be written"};
        }
    }

    bool grey_;
    int quality_;
    ByteSink sink_;
    std::unique_ptr<heif_image, ImageDeleter> image_;
    // Pointers into image_, valid only while it holds the image; a grey picture uses the first
    // alone.
    std::uint8_t* planes_[3] = {};
    int strides_[3] = {};
    int row_ = 0;
    std::exception_ptr sinkFailure_;
};

}  // namespace

std::unique_ptr<PictureEncoder> makeAvifEncoder(int width, int height, const EncodeOptions& options,
                                                ByteSink sink) {
    // kQualityNotChosen skips the range check and selects lossless; otherwise a 0 or 101 is
    // refused here, before any plane is allocated.
    if (options.jpegQuality != kQualityNotChosen &&
        (options.jpegQuality < 1 || options.jpegQuality > 100))
        failPicture(kAvif,
                    "quality " + std::to_string(options.jpegQuality) + " is outside 1 to 100");
    return std::make_unique<AvifEncoder>(width, height, options.grey, options.jpegQuality,
                                         std::move(sink));
}

}  // namespace greylab::formats::detail
