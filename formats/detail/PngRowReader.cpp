#include "formats/detail/PngRowReader.h"

#include <spng.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// libspng calls back into the input through a C function pointer: nothing may unwind
// through it, so a failure of the input is parked here and thrown again on our side.
struct PngSource {
    std::unique_ptr<spng_ctx, ContextFree> context;
    std::unique_ptr<ByteInput> input;
    std::exception_ptr inputFailure;
    std::size_t chunkLimit = 0;
};

int readInput(spng_ctx*, void* user, void* to, std::size_t length) {
    auto* source = static_cast<PngSource*>(user);
    try {
        const std::size_t got = source->input->read(static_cast<std::uint8_t*>(to), length);
        return got == length ? 0 : SPNG_IO_EOF;
    } catch (...) {
        source->inputFailure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

[[noreturn]] void failSpng(const PngSource& source, int error) {
    if (source.inputFailure) std::rethrow_exception(source.inputFailure);
    if (error == SPNG_IO_EOF) failPicture(PictureFormat::Png, "file is truncated");
    if (error == SPNG_EMEM) throw std::bad_alloc();
    if (error == SPNG_ECHUNK_LIMITS)
        failPicture(PictureFormat::Png, "a chunk is larger than the limit of " +
                                            std::to_string(source.chunkLimit) + " bytes");
    failPicture(PictureFormat::Png, spng_strerror(error));
}

void check(const PngSource& source, int error) {
    if (error != 0) failSpng(source, error);
}

// The decoded form asked of libspng for each kind of file, and how its samples lie.
// 16-bit files are taken at full depth so that the narrowing rounds (libspng's own 8-bit
// output truncates); grey files without transparency take the compact grey form.
struct DecodedForm {
    spng_format format;
    SampleLayout layout;
    bool wide;
};

DecodedForm decodedForm(const spng_ihdr& header, bool transparencyChunk) {
    const bool grey = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    const bool alpha = transparencyChunk || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const SampleLayout rgba{4, true, alpha ? 3 : -1, false};
    if (header.bit_depth == 16) return {SPNG_FMT_RGBA16, rgba, true};
    if (!alpha && grey) return {SPNG_FMT_G8, SampleLayout{1, false, -1, false}, false};
    if (!alpha) return {SPNG_FMT_RGB8, SampleLayout{3, true, -1, false}, false};
    return {SPNG_FMT_RGBA8, rgba, false};
}

class PngRowReader final : public PictureRowReader {
  public:
    PngRowReader(const PictureInfo& info, std::unique_ptr<PngSource> source, DecodedForm form,
                 std::size_t decodedBytes, bool interlaced)
        : PictureRowReader(info),
          source_(std::move(source)),
          form_(form),
          decodedBytes_(decodedBytes),
          rowBytes_(decodedBytes / std::size_t(info.height)),
          interlaced_(interlaced) {
        if (!interlaced_) {
            check(*source_, spng_decode_image(source_->context.get(), nullptr, 0, form_.format,
                                              SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
            samples_.resize(wordsFor(rowBytes_));
        }
    }

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        const void* row = nullptr;
        if (interlaced_) {
            if (rowsRead() == 0) decodeWhole();
            row = reinterpret_cast<const std::uint8_t*>(samples_.data()) +
                  std::size_t(rowsRead()) * rowBytes_;
        } else {
            const int error = spng_decode_row(source_->context.get(), samples_.data(), rowBytes_);
            if (error != 0 && error != SPNG_EOI) failSpng(*source_, error);
            row = samples_.data();
        }
        if (form_.wide)
            convertRow(static_cast<const std::uint16_t*>(row), form_.layout, bgr, info().width);
        else
            convertRow(static_cast<const std::uint8_t*>(row), form_.layout, bgr, info().width);
    }

  private:
    static std::size_t wordsFor(std::size_t bytes) { return (bytes + 1) / 2; }

    // Adam7 scatters every row over seven passes: only the whole picture gives a row.
    void decodeWhole() {
        samples_.resize(wordsFor(decodedBytes_));
        check(*source_, spng_decode_image(source_->context.get(), samples_.data(), decodedBytes_,
                                          form_.format, SPNG_DECODE_TRNS));
    }

    std::unique_ptr<PngSource> source_;
    DecodedForm form_;
    std::size_t decodedBytes_;
    std::size_t rowBytes_;
    bool interlaced_;
    // 16-bit words so that wide samples are read through their own type.
    std::vector<std::uint16_t> samples_;
};

std::unique_ptr<PictureRowReader> openSource(std::unique_ptr<PngSource> source,
                                             const DecodeOptions& options) {
    spng_ctx* context = source->context.get();
    spng_ihdr header{};
    check(*source, spng_get_ihdr(context, &header));
    checkPictureSize(PictureFormat::Png, header.width, header.height, options);

    spng_trns transparency{};
    const int trnsResult = spng_get_trns(context, &transparency);
    if (trnsResult != 0 && trnsResult != SPNG_ECHUNKAVAIL) failSpng(*source, trnsResult);
    const DecodedForm form = decodedForm(header, trnsResult == 0);

    std::size_t decodedBytes = 0;
    check(*source, spng_decoded_image_size(context, form.format, &decodedBytes));
    const bool interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
    if (interlaced && decodedBytes > options.maxWorkingMemory)
        failPicture(PictureFormat::Png, "an interlaced picture of " + std::to_string(header.width) +
                                            " x " + std::to_string(header.height) +
                                            " pixels needs more memory than the limit of " +
                                            std::to_string(options.maxWorkingMemory) + " bytes");

    PictureInfo info;
    info.format = PictureFormat::Png;
    info.width = int(header.width);
    info.height = int(header.height);
    info.sourceGrey = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                      header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    return std::make_unique<PngRowReader>(info, std::move(source), form, decodedBytes, interlaced);
}

std::unique_ptr<PngSource> newSource(const DecodeOptions& options) {
    auto source = std::make_unique<PngSource>();
    source->context.reset(spng_ctx_new(0));
    if (!source->context) throw std::bad_alloc();
    spng_ctx* context = source->context.get();
    source->chunkLimit =
        std::min<std::size_t>(options.maxWorkingMemory, std::numeric_limits<std::int32_t>::max());
    check(*source, spng_set_chunk_limits(context, source->chunkLimit, options.maxWorkingMemory));
    // A damaged ancillary chunk (text, colour profile) does not spoil the pixels: viewers
    // skip it, and so do we. Damage in the header, palette or image data still fails.
    check(*source, spng_set_crc_action(context, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    return source;
}

}  // namespace

std::unique_ptr<PictureRowReader> openPngRowReader(std::span<const std::uint8_t> bytes,
                                                   const DecodeOptions& options) {
    std::unique_ptr<PngSource> source = newSource(options);
    check(*source, spng_set_png_buffer(source->context.get(), bytes.data(), bytes.size()));
    return openSource(std::move(source), options);
}

std::unique_ptr<PictureRowReader> openPngRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options) {
    std::unique_ptr<PngSource> source = newSource(options);
    source->input = std::move(input);
    check(*source, spng_set_png_stream(source->context.get(), readInput, source.get()));
    return openSource(std::move(source), options);
}

}  // namespace greylab::formats::detail
