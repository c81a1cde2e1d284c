#include "formats/heif/HeifDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/IsoBoxes.h"
#include "formats/detail/SampleConversion.h"
#include "formats/heif/HeifLayout.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kHeif = PictureFormat::Heif;

[[noreturn]] void fail(const heif_error& error) {
    switch (error.code) {
        case heif_error_Memory_allocation_error:
            if (error.subcode == heif_suberror_Security_limit_exceeded)
                failPicture(kHeif, "the file asks for more than the decoder's limits allow");
            throw std::bad_alloc();
        case heif_error_Invalid_input:
            if (error.subcode == heif_suberror_End_of_data) failTruncated(kHeif);
            failInvalid(kHeif, "its boxes are damaged");
        case heif_error_Unsupported_feature:
        case heif_error_Unsupported_filetype:
            failUnsupported(kHeif, "this kind of HEIF picture");
        case heif_error_Decoder_plugin_error:
            failInvalid(kHeif, "its compressed picture data is damaged");
        default:
            failInvalid(kHeif);
    }
}

void check(const heif_error& error) {
    if (error.code != heif_error_Ok) fail(error);
}

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Samples above 8 bits come little-endian in 16-bit words, with `maxval` their largest.
void convertWideRow(const std::uint8_t* row, int width, bool alpha, bool premultiplied,
                    std::uint32_t maxval, std::uint8_t* bgr) {
    const int perPixel = alpha ? 4 : 3;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + std::size_t(x) * std::size_t(perPixel) * 2;
        std::uint32_t s[4] = {};
        for (int c = 0; c < perPixel; ++c)
            s[c] = std::min<std::uint32_t>(std::uint32_t(p[2 * std::size_t(c)]) |
                                               std::uint32_t(p[2 * std::size_t(c) + 1]) << 8,
                                           maxval);
        std::uint8_t* out = bgr + 3 * std::size_t(x);
        for (int c = 0; c < 3; ++c) {
            std::uint8_t v = 0;
            if (!alpha)
                v = scaleTo8(s[c], maxval);
            else if (premultiplied)
                v = scaleTo8(std::min(s[c] + maxval - s[3], maxval), maxval);
            else
                v = overWhite(s[c], s[3], maxval);
            out[2 - c] = v;
        }
    }
}

// What libheif 1.15 and its AV1 and HEVC decoders take for the primary picture, in bytes a
// pixel of its stored size for each byte a sample (one up to 8 bits, two above), as measured
// on files of every kind heif-enc writes, with a little to spare: the decoder's own frame,
// libheif's copy of it and the interleaved RGB it is turned into, measured up to 12; with
// alpha, its planes and their turn too, measured up to 15.
constexpr std::uint64_t kPictureBytesPerPixel = 14;
constexpr std::uint64_t kPictureWithAlphaBytesPerPixel = 17;
// A grid's tiles are decoded one at a time (no decoding threads of libheif's own): the
// decoder's frame and libheif's copy of one tile, three planes each, and the alpha's.
constexpr std::uint64_t kTileBytesPerPixel = 6;
constexpr std::uint64_t kTileWithAlphaBytesPerPixel = 8;
// The decoders' tables and threads' state, whatever the size.
constexpr std::uint64_t kFixedBytes = std::uint64_t{8} << 20;

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMaxBytes / b ? kMaxBytes : a * b;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > kMaxBytes - b ? kMaxBytes : a + b;
}

// What libheif is expected to take for the handle's picture besides our rows.
std::uint64_t workingBytes(const heif_image_handle* handle, const HeifLayout& layout) {
    const std::uint64_t stored =
        std::max(std::uint64_t(std::max(heif_image_handle_get_ispe_width(handle), 0)) *
                     std::uint64_t(std::max(heif_image_handle_get_ispe_height(handle), 0)),
                 std::uint64_t(std::max(heif_image_handle_get_width(handle), 0)) *
                     std::uint64_t(std::max(heif_image_handle_get_height(handle), 0)));
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool wide = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ||
                      heif_image_handle_get_chroma_bits_per_pixel(handle) > 8;
    const std::uint64_t sampleBytes = wide ? 2 : 1;
    const std::uint64_t picture = saturatingProduct(
        stored, sampleBytes * (alpha ? kPictureWithAlphaBytesPerPixel : kPictureBytesPerPixel));
    const std::uint64_t tile =
        saturatingProduct(layout.largestTilePixels,
                          sampleBytes * (alpha ? kTileWithAlphaBytesPerPixel : kTileBytesPerPixel));
    return saturatingSum(saturatingSum(picture, tile), kFixedBytes);
}

}  // namespace

PictureInfo decodeHeif(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    checkTopLevelBoxes(kHeif, file);
    const HeifLayout boxes = readHeifLayout(file);
    // libheif 1.15 reads no track: a sequence's frames are out of its reach.
    if (!boxes.hasStillPictures && boxes.hasTrack)
        failUnsupported(kHeif, "image sequences without a still picture", true);
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) throw std::bad_alloc();
    // libheif refuses larger sides itself, before it allocates for them.
    heif_context_set_maximum_image_size_limit(
        context.get(), int(std::min<std::uint64_t>(options.maxPixels, INT_MAX)));
    // A grid's tiles one at a time, as the estimate counts them.
    heif_context_set_max_decoding_threads(context.get(), 0);
    check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(),
                                                     nullptr));
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);

    // The handle's sizes are those of the upright picture, after rotation and cropping.
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    checkPictureSize(kHeif, std::uint64_t(std::max(width, 0)), std::uint64_t(std::max(height, 0)),
                     options);
    // libheif and its decoders allocate with malloc and new, which nothing of ours reaches:
    // the picture is refused here when what they will take is more than the limit allows.
    if (const std::uint64_t estimate = workingBytes(handle.get(), boxes);
        estimate > options.maxWorkingMemory)
        failMemoryEstimate(kHeif, estimate, options.maxWorkingMemory);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    const bool wide = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    heif_chroma chroma = heif_chroma_interleaved_RGB;
    if (wide)
        chroma = alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    else if (alpha)
        chroma = heif_chroma_interleaved_RGBA;

    const std::unique_ptr<heif_decoding_options, OptionsDeleter> decoding(
        heif_decoding_options_alloc());
    if (!decoding) throw std::bad_alloc();
    decoding->ignore_transformations = 0;
    decoding->convert_hdr_to_8bit = 0;
    heif_image* rawImage = nullptr;
    check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, decoding.get()));
    const std::unique_ptr<heif_image, ImageDeleter> image(rawImage);

    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height)
        failInvalid(kHeif, "its decoded picture does not have the size its header gives");
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    if (wide && (bits <= 8 || bits > 16))
        failUnsupported(kHeif, std::to_string(bits) + "-bit samples", true);

    PictureInfo info;
    info.format = kHeif;
    info.width = width;
    info.height = height;
    sink.start(info);
    const SampleLayout layout{alpha ? 4 : 3, true, alpha ? 3 : -1, premultiplied};
    const std::uint32_t maxval = (std::uint32_t{1} << bits) - 1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = plane + std::size_t(y) * std::size_t(stride);
        if (wide)
            convertWideRow(row, width, alpha, premultiplied, maxval, sink.row(y));
        else
            convertRow(row, layout, sink.row(y), width);
    }
    return info;
}

}  // namespace greylab::formats::detail
