#include "formats/jxl/JxlDecoder.h"

#include <jxl/decode.h>

#include <cstddef>
#include <exception>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/IsoBoxes.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/detail/SampleConversion.h"
#include "formats/jxl/JxlHeader.h"
#include "formats/jxl/JxlSession.h"

namespace greylab::formats::detail {
namespace {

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

// How the samples of the header's picture come, and where they go.
JxlPixelFormat prepareDelivery(const JxlHeader& header, RowSink& sink, RowDelivery& delivery) {
    const std::uint32_t channels = (header.colour ? 3u : 1u) + (header.alpha ? 1u : 0u);
    delivery.sink = &sink;
    delivery.wide = header.wide;
    delivery.layout =
        SampleLayout{int(channels), header.colour, header.alpha ? int(channels) - 1 : -1, false};
    delivery.info.format = kJxl;
    delivery.info.width = int(header.width);
    delivery.info.height = int(header.height);
    delivery.info.sourceGrey = !header.colour;
    return JxlPixelFormat{channels, header.wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                          JXL_NATIVE_ENDIAN, 0};
}

}  // namespace

PictureInfo decodeJxl(std::span<const std::uint8_t> file, RowSink& sink,
                      const DecodeOptions& options) {
    if (file.size() >= 2 && file[0] != 0xFF) checkTopLevelBoxes(kJxl, file);
    // The headers first, with a decoder of their own: the picture is refused, when it must
    // be, before libjxl takes any of its planes.
    const JxlHeader header = readJxlHeader(file, options);

    JxlSession session(file, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE,
                       libraryMemoryLimit(0, options));
    JxlDecoder* d = session.decoder();
    if (JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetRenderSpotcolors(d, JXL_TRUE) != JXL_DEC_SUCCESS)
        failInvalid(kJxl);
    RowDelivery delivery;
    const JxlPixelFormat format = prepareDelivery(header, sink, delivery);
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (delivery.failure) std::rethrow_exception(delivery.failure);
        switch (status) {
            case JXL_DEC_BASIC_INFO:
                session.allowMemory(libraryMemoryLimit(header.sampleBytes, options));
                break;
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                if (JxlDecoderSetImageOutCallback(d, &format, deliverPixels, &delivery) !=
                    JXL_DEC_SUCCESS)
                    failInvalid(kJxl);
                break;
            case JXL_DEC_FULL_IMAGE:  // the first frame is the picture
                if (!delivery.started) failInvalid(kJxl, "its picture has no pixels");
                return delivery.info;
            default:
                session.fail(status);
        }
    }
}

}  // namespace greylab::formats::detail
