#include "formats/webp/WebpDecoder.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "formats/detail/DecodeFailure.h"
#include "formats/detail/ExifOrientation.h"
#include "formats/detail/Orientation.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kWebp = PictureFormat::Webp;

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The RIFF container and every chunk in it must lie within the file's bytes before
// libwebp is asked for anything: a file that claims more than it holds is truncated, and
// is refused before the picture's memory is taken.
void checkChunks(std::span<const std::uint8_t> file) {
    constexpr std::size_t kRiffHeader = 12;
    constexpr std::size_t kChunkHeader = 8;
    if (file.size() < kRiffHeader + kChunkHeader) failTruncated(kWebp);
    const std::uint64_t riffEnd = std::uint64_t{8} + littleEndian32(file.data() + 4);
    if (riffEnd > file.size()) failTruncated(kWebp);
    std::uint64_t at = kRiffHeader;
    while (at + kChunkHeader <= riffEnd) {
        const std::uint64_t size = littleEndian32(file.data() + at + 4);
        at += kChunkHeader + size + (size & 1);
        if (at > riffEnd + (size & 1)) failTruncated(kWebp);
    }
}

// The first EXIF chunk's payload, empty when there is none; the chunks lie within the file
// (checkChunks).
std::span<const std::uint8_t> exifChunk(std::span<const std::uint8_t> file) {
    constexpr std::size_t kChunkHeader = 8;
    const std::uint64_t riffEnd = std::uint64_t{8} + littleEndian32(file.data() + 4);
    for (std::uint64_t at = 12; at + kChunkHeader <= riffEnd;) {
        const std::uint64_t size = littleEndian32(file.data() + at + 4);
        if (std::equal(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 4),
                       "EXIF"))
            return file.subspan(std::size_t(at + kChunkHeader),
                                std::size_t(std::min(size, file.size() - at - kChunkHeader)));
        at += kChunkHeader + size + (size & 1);
    }
    return {};
}

[[noreturn]] void fail(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            throw std::bad_alloc();
        case VP8_STATUS_NOT_ENOUGH_DATA:
            failTruncated(kWebp);
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            failUnsupported(kWebp, "this kind of WebP picture");
        default:
            failInvalid(kWebp, "its compressed picture data is damaged");
    }
}

// What libwebp 1.2 takes besides our rows, in bytes a pixel, as measured on files cwebp
// writes, with a little to spare: the RGB or RGBA picture it decodes into and, for a lossy picture,
// its row caches and alpha plane, measured up to 3.7; for a lossless one, its ARGB pixels,
// measured up to 4.8. libwebp allocates with malloc, which nothing of ours reaches.
std::uint64_t workingBytes(const WebPBitstreamFeatures& features) {
    constexpr int kLossy = 1;
    constexpr std::uint64_t kFixedBytes = std::uint64_t{1} << 20;
    const std::uint64_t output = features.has_alpha != 0 ? 4 : 3;
    const std::uint64_t decoder = features.format == kLossy ? (features.has_alpha != 0 ? 2 : 1) : 4;
    return std::uint64_t(features.width) * std::uint64_t(features.height) * (output + decoder) +
           kFixedBytes;
}

// The decoded picture belongs to libwebp until freed.
struct DecodedPicture {
    WebPDecoderConfig config{};
    DecodedPicture() {
        if (WebPInitDecoderConfig(&config) == 0) throw std::bad_alloc();
    }
    ~DecodedPicture() { WebPFreeDecBuffer(&config.output); }
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
};

}  // namespace

PictureInfo decodeWebp(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    checkChunks(file);
    DecodedPicture picture;
    WebPDecoderConfig& config = picture.config;
    if (const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &config.input);
        status != VP8_STATUS_OK)
        fail(status);
    if (config.input.has_animation != 0) failUnsupported(kWebp, "animated pictures", true);
    const int orientation = exifOrientation(exifChunk(file));
    const bool sideways = swapsSides(orientation);
    checkPictureSize(kWebp, std::uint64_t(sideways ? config.input.height : config.input.width),
                     std::uint64_t(sideways ? config.input.width : config.input.height), options);

    if (const std::uint64_t estimate = workingBytes(config.input);
        estimate > options.maxWorkingMemory)
        failMemoryEstimate(kWebp, estimate, options.maxWorkingMemory);

    const bool alpha = config.input.has_alpha != 0;
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    if (const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
        status != VP8_STATUS_OK)
        fail(status);

    PictureInfo info;
    info.format = kWebp;
    info.width = sideways ? config.output.height : config.output.width;
    info.height = sideways ? config.output.width : config.output.height;
    sink.start(info);
    const SampleLayout layout =
        alpha ? SampleLayout{4, true, 3, false} : SampleLayout{3, true, -1, false};
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const int width = config.output.width;
    const int height = config.output.height;
    const auto storedRow = [&](int y) {
        return rgba.rgba + std::size_t(y) * std::size_t(rgba.stride);
    };
    if (orientation == 1) {
        for (int y = 0; y < height; ++y) convertRow(storedRow(y), layout, sink.row(y), width);
        return info;
    }
    OrientedRows upright(sink, width, height, orientation);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        convertRow(storedRow(y), layout, row.data(), width);
        upright.put(y, row.data());
    }
    return info;
}

}  // namespace greylab::formats::detail
