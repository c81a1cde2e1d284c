#include "formats/jxl/JxlHeader.h"

#include <algorithm>
#include <limits>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/jxl/JxlSession.h"

namespace greylab::formats::detail {
namespace {

// What libjxl 0.7 takes for a frame, in bytes a pixel of the largest layer, as measured on
// files of every kind it writes (greylab-batch's peak resident memory less its own, the
// file's and the picture's 3 bytes a pixel), with a little to spare. Colour: planes of 32-bit
// floats for three channels whatever the file stores (a grey picture too), and as much again for
// the transforms of a squeezed picture (progressive lossless, lossy modular), measured up to 39.
constexpr std::uint64_t kColourBytesPerPixel = 40;
// Each extra channel, decoded whether it is shown or not: measured up to 17 (the squeezed
// channels of a lossy frame).
constexpr std::uint64_t kExtraChannelBytesPerPixel = 18;
// Layers combined into the frame shown: the canvas they are blended onto and the frames kept
// for reference, a channel, measured up to 10 however many layers there are.
constexpr std::uint64_t kLayeringBytesPerChannel = 11;
// The decoder's tables and state, whatever the size.
constexpr std::uint64_t kFixedBytes = std::uint64_t{4} << 20;

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > kMaxBytes / b ? kMaxBytes : a * b;
}

std::uint64_t workingBytes(std::uint64_t largestLayer, std::uint64_t extraChannels, int frames) {
    std::uint64_t perPixel = kColourBytesPerPixel + kExtraChannelBytesPerPixel * extraChannels;
    if (frames > 1) perPixel += kLayeringBytesPerChannel * (3 + extraChannels);
    const std::uint64_t planes = saturatingProduct(largestLayer, perPixel);
    return planes > kMaxBytes - kFixedBytes ? kMaxBytes : planes + kFixedBytes;
}

void requireWithinLimit(std::uint64_t estimate, const DecodeOptions& options) {
    if (estimate > options.maxWorkingMemory)
        failMemoryEstimate(kJxl, estimate, options.maxWorkingMemory);
}

// See the header for which channels are applied, refused or left out.
void checkExtraChannels(JxlDecoder* d, const JxlBasicInfo& basic) {
    for (std::uint32_t i = 0; i < basic.num_extra_channels; ++i) {
        JxlExtraChannelInfo channel{};
        if (JxlDecoderGetExtraChannelInfo(d, i, &channel) != JXL_DEC_SUCCESS) failInvalid(kJxl);
        if (channel.type == JXL_CHANNEL_BLACK) failUnsupported(kJxl, "CMYK pictures", true);
    }
}

// The frame a viewer shows first: the last one of a still picture, whose layers come
// before it, or the first of an animation that stays on screen for a while.
bool shown(const JxlFrameHeader& frame, const JxlBasicInfo& basic) {
    return frame.is_last != 0 || (basic.have_animation != 0 && frame.duration > 0);
}

JxlHeader takeBasicInfo(JxlSession& session, const DecodeOptions& options, JxlBasicInfo& basic) {
    JxlDecoder* d = session.decoder();
    if (JxlDecoderGetBasicInfo(d, &basic) != JXL_DEC_SUCCESS) failInvalid(kJxl);
    const bool sideways = basic.orientation > JXL_ORIENT_ROTATE_180;
    JxlHeader header;
    header.width = sideways ? basic.ysize : basic.xsize;
    header.height = sideways ? basic.xsize : basic.ysize;
    checkPictureSize(kJxl, header.width, header.height, options);
    checkExtraChannels(d, basic);
    header.colour = basic.num_color_channels > 1;
    header.alpha = basic.alpha_bits > 0;
    header.wide = basic.bits_per_sample > 8;
    header.sampleBytes =
        saturatingProduct(header.width * header.height,
                          std::uint64_t{4} * (basic.num_color_channels + basic.num_extra_channels));
    session.allowMemory(
        std::max(std::size_t(kWorkingSlackBytes), libraryMemoryLimit(header.sampleBytes, options)));
    return header;
}

}  // namespace

JxlHeader readJxlHeader(std::span<const std::uint8_t> file, const DecodeOptions& options) {
    // Reading the headers takes a decoder and its tables, whatever the limit: a picture is
    // then refused by the estimate, which says how much it needs.
    JxlSession session(file, JXL_DEC_BASIC_INFO | JXL_DEC_FRAME, std::size_t(kWorkingSlackBytes));
    JxlDecoder* d = session.decoder();
    // Every layer is reported on its own, with its own size.
    if (JxlDecoderSetCoalescing(d, JXL_FALSE) != JXL_DEC_SUCCESS) failInvalid(kJxl);
    JxlBasicInfo basic{};
    JxlHeader header;
    std::uint64_t largestLayer = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (status == JXL_DEC_BASIC_INFO) {
            header = takeBasicInfo(session, options, basic);
            largestLayer = header.width * header.height;
        } else if (status == JXL_DEC_FRAME) {
            JxlFrameHeader frame{};
            if (JxlDecoderGetFrameHeader(d, &frame) != JXL_DEC_SUCCESS) failInvalid(kJxl);
            ++header.frames;
            largestLayer = std::max(largestLayer, std::uint64_t(frame.layer_info.xsize) *
                                                      std::uint64_t(frame.layer_info.ysize));
            if (!shown(frame, basic)) continue;
            // Refused with the whole estimate, which tells what limit would take the picture.
            header.workingBytes =
                workingBytes(largestLayer, basic.num_extra_channels, header.frames);
            requireWithinLimit(header.workingBytes, options);
            return header;
        } else {
            session.fail(status);
        }
    }
}

}  // namespace greylab::formats::detail
