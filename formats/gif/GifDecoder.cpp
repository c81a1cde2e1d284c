#include "formats/gif/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/MemoryBudget.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kGif = PictureFormat::Gif;

// LZW at its best: a 12-bit code stands for at most 4096 pixels, so a byte of picture data
// gives at most 4096 * 8 / 12 pixels.
constexpr std::uint64_t kLzwMaxRatio = 2731;

// The largest LZW code size giflib decodes: a picture's pixels are bytes.
constexpr int kLargestCodeSize = 8;

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    // Whether giflib asked for bytes past the end of the file: what tells a file that ends
    // early from one giflib refuses for what it holds, which it reports alike.
    bool ranOut = false;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t asked = std::size_t(std::max(wanted, 0));
    const std::size_t count = std::min(asked, reader->bytes.size() - reader->at);
    std::memcpy(out, reader->bytes.data() + reader->at, count);
    reader->at += count;
    if (count < asked) reader->ranOut = true;
    return int(count);
}

// giflib's failure, in the tool's words. A file giflib read to its end is truncated,
// whatever giflib calls it.
[[noreturn]] void fail(int error, const MemoryReader& reader) {
    if (reader.ranOut) failTruncated(kGif);
    switch (error) {
        case D_GIF_ERR_EOF_TOO_SOON:
            failInvalid(kGif, "its picture data ends before its last pixel");
        case D_GIF_ERR_NOT_ENOUGH_MEM:
            throw std::bad_alloc();
        case D_GIF_ERR_NO_COLOR_MAP:
            failInvalid(kGif, "its picture has no colour table");
        case D_GIF_ERR_DATA_TOO_BIG:
        case D_GIF_ERR_IMAGE_DEFECT:
            failInvalid(kGif, "its compressed picture data is damaged");
        default:
            failInvalid(kGif);
    }
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The records before the first picture: extensions are skipped, but the graphic control
// block that comes with the picture tells its transparent colour. -1: none.
int readUpToPicture(GifFileType* gif, const MemoryReader& reader) {
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) fail(gif->Error, reader);
        if (record == IMAGE_DESC_RECORD_TYPE) return transparent;
        if (record == TERMINATE_RECORD_TYPE) failPicture(kGif, "no picture in the file");
        if (record != EXTENSION_RECORD_TYPE)
            failInvalid(kGif, "it holds a record of an unknown kind");
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) fail(gif->Error, reader);
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            transparent = (block[1] & 1) != 0 ? block[4] : -1;
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail(gif->Error, reader);
    }
}

// The order in which the picture's rows are stored. An interlaced picture's rows come in
// four passes: every eighth row from 0, every eighth from 4, every fourth from 2, every
// second from 1.
std::vector<int> storedRowOrder(const GifImageDesc& frame) {
    std::vector<int> order;
    order.reserve(std::size_t(frame.Height));
    if (frame.Interlace) {
        constexpr int kStart[] = {0, 4, 2, 1};
        constexpr int kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < frame.Height; ++y) order.push_back(y);
    }
    return order;
}

// One stored row's pixels from `firstX` to `endX` (screen columns) into the screen row.
void paintRow(const GifPixelType* line, int left, int firstX, int endX, int transparent,
              const ColorMapObject& colours, std::uint8_t* out) {
    for (int x = firstX; x < endX; ++x) {
        const int index = line[std::size_t(x - left)];
        if (index == transparent) continue;
        std::uint8_t* pixel = out + 3 * std::size_t(x);
        // An index past the colour table's end is black, as other readers show it.
        if (index >= colours.ColorCount) {
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        const GifColorType& c = colours.Colors[index];
        pixel[0] = c.Blue;
        pixel[1] = c.Green;
        pixel[2] = c.Red;
    }
}

}  // namespace

PictureInfo decodeGif(std::span<const std::uint8_t> file, RowSink& sink,
                      const DecodeOptions& options) {
    MemoryReader reader{file};
    int error = 0;
    // giflib takes no allocator of ours, and needs none held to the memory limit: it holds
    // the colour tables, its LZW tables and one row at a time, whatever the picture's size.
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif) fail(error, reader);
    const std::uint64_t width = std::uint64_t(std::max(gif->SWidth, 0));
    const std::uint64_t height = std::uint64_t(std::max(gif->SHeight, 0));
    checkPictureSize(kGif, width, height, options);
    // The whole screen is delivered, so the whole screen must be justified by the file.
    requireJustified(kGif, width * height, file.size(), kLzwMaxRatio);

    const int transparent = readUpToPicture(gif.get(), reader);
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        // giflib reads the picture's LZW code size last, and calls one above what it decodes
        // a read failure (the format's codes reach 12 bits).
        if (!reader.ranOut && gif->Error == D_GIF_ERR_READ_FAILED && reader.at > 0 &&
            reader.bytes[reader.at - 1] > kLargestCodeSize)
            failUnsupported(kGif, "an LZW code size of " +
                                      std::to_string(reader.bytes[reader.at - 1]) + " bits");
        fail(gif->Error, reader);
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr)
        failInvalid(kGif, "its picture has no colour table");
    if (frame.Width <= 0 || frame.Height <= 0) failInvalid(kGif, "its picture has no pixels");
    requireJustified(kGif, std::uint64_t(frame.Width) * std::uint64_t(frame.Height), file.size(),
                     kLzwMaxRatio);

    PictureInfo info;
    info.format = kGif;
    info.width = int(width);
    info.height = int(height);
    sink.start(info);
    for (int y = 0; y < info.height; ++y) std::memset(sink.row(y), 255, 3 * width);

    // Parts of the picture outside the screen are read and dropped.
    const int left = frame.Left;
    const int firstX = std::clamp(left, 0, info.width);
    const int endX = int(std::clamp<std::int64_t>(std::int64_t(left) + frame.Width, 0, info.width));
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    for (const int frameY : storedRowOrder(frame)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) fail(gif->Error, reader);
        const std::int64_t y = std::int64_t(frame.Top) + frameY;
        if (y >= 0 && y < info.height)
            paintRow(line.data(), left, firstX, endX, transparent, *colours, sink.row(int(y)));
    }
    return info;
}

}  // namespace greylab::formats::detail
