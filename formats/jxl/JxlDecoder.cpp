#include "formats/jxl/JxlDecoder.h"

#include <jxl/decode.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/IsoBoxes.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kJxl = PictureFormat::Jxl;

// libjxl works on planes of 32-bit floating-point samples, one a channel.
constexpr std::uint64_t kWorkingBytesPerSample = 4;

// What libjxl allocates through us, counted against a limit that grows once the picture's
// size is known. Each block carries its size in front, kept at malloc's alignment.
struct CountedMemory {
    std::size_t limit = 0;
    std::size_t used = 0;
    bool refused = false;
};

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* countedAlloc(void* opaque, std::size_t size) {
    auto* memory = static_cast<CountedMemory*>(opaque);
    if (size > memory->limit - memory->used || memory->limit - memory->used - size < kBlockHeader) {
        memory->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size + kBlockHeader;
    memory->used += size + kBlockHeader;
    return block + kBlockHeader;
}

void countedFree(void* opaque, void* address) {
    if (address == nullptr) return;
    auto* memory = static_cast<CountedMemory*>(opaque);
    unsigned char* block = static_cast<unsigned char*>(address) - kBlockHeader;
    memory->used -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// Where libjxl's rows go: straight into the sink's rows, converted as they come. The sink
// is started by the first pixels, not by the header: a file that only claims a large
// picture fails before the picture's memory is taken. A failure of the sink cannot cross
// libjxl's C frames, so it is parked and thrown again afterwards.
struct RowDelivery {
    RowSink* sink = nullptr;
    PictureInfo info;
    bool started = false;
    SampleLayout layout;
    bool wide = false;
    std::exception_ptr failure;
};

void deliverPixels(void* opaque, std::size_t x, std::size_t y, std::size_t count,
                   const void* pixels) {
    auto* delivery = static_cast<RowDelivery*>(opaque);
    if (delivery->failure) return;
    try {
        if (!delivery->started) {
            delivery->started = true;
            delivery->sink->start(delivery->info);
        }
        std::uint8_t* out = delivery->sink->row(int(y)) + 3 * x;
        if (delivery->wide)
            convertRow(static_cast<const std::uint16_t*>(pixels), delivery->layout, out,
                       int(count));
        else
            convertRow(static_cast<const std::uint8_t*>(pixels), delivery->layout, out, int(count));
    } catch (...) {
        delivery->failure = std::current_exception();
    }
}

// Once the header is read: the upright size, checked; how the samples will come; and the
// memory libjxl may now take for the picture.
JxlPixelFormat takeHeader(JxlDecoder* d, const DecodeOptions& options, RowDelivery& delivery,
                          CountedMemory& memory) {
    JxlBasicInfo basic{};
    if (JxlDecoderGetBasicInfo(d, &basic) != JXL_DEC_SUCCESS) failInvalid(kJxl);
    const bool sideways = basic.orientation > JXL_ORIENT_ROTATE_180;
    const std::uint64_t width = sideways ? basic.ysize : basic.xsize;
    const std::uint64_t height = sideways ? basic.xsize : basic.ysize;
    checkPictureSize(kJxl, width, height, options);
    const bool colour = basic.num_color_channels > 1;
    const bool alpha = basic.alpha_bits > 0;
    const std::uint32_t channels = (colour ? 3u : 1u) + (alpha ? 1u : 0u);
    delivery.wide = basic.bits_per_sample > 8;
    delivery.layout = SampleLayout{int(channels), colour, alpha ? int(channels) - 1 : -1, false};
    memory.limit =
        libraryMemoryLimit(width * height * (basic.num_color_channels + basic.num_extra_channels) *
                               kWorkingBytesPerSample,
                           options);
    delivery.info.width = int(width);
    delivery.info.height = int(height);
    delivery.info.sourceGrey = !colour;
    return JxlPixelFormat{channels, delivery.wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                          JXL_NATIVE_ENDIAN, 0};
}

}  // namespace

PictureInfo decodeJxl(std::span<const std::uint8_t> file, RowSink& sink,
                      const DecodeOptions& options) {
    if (file.size() >= 2 && file[0] != 0xFF) checkTopLevelBoxes(kJxl, file);
    CountedMemory memory;
    memory.limit = libraryMemoryLimit(0, options);
    const JxlMemoryManager manager{&memory, countedAlloc, countedFree};
    const std::unique_ptr<JxlDecoder, DecoderDeleter> decoder(JxlDecoderCreate(&manager));
    if (!decoder) throw std::bad_alloc();
    JxlDecoder* d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, file.data(), file.size()) != JXL_DEC_SUCCESS)
        throw std::bad_alloc();
    // The input is left open: a file that ends early then asks for more rather than failing
    // like a damaged one.

    RowDelivery delivery;
    PictureInfo& info = delivery.info;
    info.format = kJxl;
    delivery.sink = &sink;
    JxlPixelFormat format{};
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (delivery.failure) std::rethrow_exception(delivery.failure);
        switch (status) {
            case JXL_DEC_BASIC_INFO:
                format = takeHeader(d, options, delivery, memory);
                break;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                if (JxlDecoderSetImageOutCallback(d, &format, deliverPixels, &delivery) !=
                    JXL_DEC_SUCCESS)
                    failInvalid(kJxl);
                break;
            case JXL_DEC_FULL_IMAGE:  // the first frame is the picture
                if (!delivery.started) failInvalid(kJxl, "its picture has no pixels");
                return info;
            case JXL_DEC_SUCCESS:
                failPicture(kJxl, "no picture in the file");
            case JXL_DEC_NEED_MORE_INPUT:
                failTruncated(kJxl);
            case JXL_DEC_ERROR:
                if (memory.refused) failMemoryLimit(kJxl, memory.limit);
                failInvalid(kJxl, "its compressed picture data is damaged");
            default:
                failInvalid(kJxl);
        }
    }
}

}  // namespace greylab::formats::detail
