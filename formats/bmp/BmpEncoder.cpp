// encodeBmp: the writing half of the codec declared in BmpCodec.h.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpBytes.h"
#include "formats/bmp/BmpCodec.h"
#include "formats/bmp/BmpFormat.h"
#include "pixels/LargeBuffer.h"

namespace greylab::formats {

namespace {

namespace bmp = detail::bmp;
using bmp::appendU16;
using bmp::appendU32;

// The masks to write for a 16- or 32-bit picture, or all zero when the default layout
// applies and plain BI_RGB says it all. The alpha mask has no place in the 40-byte header
// and is left out.
ColorMasks fieldMasks(const BmpPicture& picture, int bits) {
    if (bits != 16 && bits != 32) return {};
    ColorMasks masks = picture.masks;
    masks.alpha = 0;
    if (masks == ColorMasks{}) {
        // A 16-bit picture without masks of its own means the 5-6-5 layout.
        if (picture.format == pf16bit) return {0xF800, 0x07E0, 0x001F, 0};
        return {};
    }
    const ColorMasks standard =
        bits == 16 ? ColorMasks{0x7C00, 0x03E0, 0x001F, 0} : ColorMasks{0xFF0000, 0xFF00, 0xFF, 0};
    return masks == standard ? ColorMasks{} : masks;
}

// The colour table to write: the picture's own (at most 2^bits entries), or a grey ramp for
// a paletted picture that has none. Core headers have no entry count, so readers expect the
// full 2^bits entries there and the table is padded with black.
std::vector<RgbQuad> colourTable(const BmpPicture& picture, int bits, bool core) {
    if (bits > 8) return {};
    const std::size_t full = std::size_t{1} << bits;
    std::vector<RgbQuad> table = picture.palette;
    if (table.size() > full) table.resize(full);
    if (table.empty()) {
        table.resize(full);
        for (std::size_t i = 0; i < full; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * 255 / (full - 1));
            table[i] = {grey, grey, grey, 0};
        }
    }
    if (core) table.resize(full);
    return table;
}

// Everything before the pixel rows, and the file's total length. Fails before anything is
// written when the file would be too large for the format's 32-bit sizes.
std::vector<std::uint8_t> headersOf(const BmpPicture& picture, std::uint64_t& total) {
    const int width = picture.width;
    const int height = picture.height;
    const int bits = picture.bitsPerPixel();
    const ColorMasks masks = fieldMasks(picture, bits);
    const bool fields = masks != ColorMasks{};
    // The core header holds neither masks nor sizes above 16 bits; such pictures get the
    // 40-byte header instead.
    const bool core =
        picture.headerForm == BmpHeaderForm::Core && !fields && width <= 0xFFFF && height <= 0xFFFF;
    const std::vector<RgbQuad> table = colourTable(picture, bits, core);

    const std::size_t headerSize = core ? bmp::kCoreHeaderSize : bmp::kInfoHeaderSize;
    const std::size_t offset =
        bmp::kFileHeaderSize + headerSize + (fields ? 12 : 0) + table.size() * (core ? 3 : 4);
    const std::uint64_t imageBytes =
        static_cast<std::uint64_t>(picture.stride()) * static_cast<std::uint64_t>(height);
    total = offset + imageBytes;
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw PictureFormatError("Bitmap is too large to be saved as a BMP file",
                                 PictureFormatError::Kind::TooLarge);
    std::vector<std::uint8_t> out;
    out.reserve(offset);
    out.push_back('B');
    out.push_back('M');
    appendU32(out, static_cast<std::uint32_t>(total));
    appendU32(out, 0);  // two reserved words
    appendU32(out, static_cast<std::uint32_t>(offset));
    if (core) {
        appendU32(out, bmp::kCoreHeaderSize);
        appendU16(out, static_cast<std::uint16_t>(width));
        appendU16(out, static_cast<std::uint16_t>(height));
        appendU16(out, 1);
        appendU16(out, static_cast<std::uint16_t>(bits));
    } else {
        appendU32(out, bmp::kInfoHeaderSize);
        appendU32(out, static_cast<std::uint32_t>(width));
        appendU32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
        appendU16(out, 1);
        appendU16(out, static_cast<std::uint16_t>(bits));
        appendU32(out, fields ? bmp::kBitFields : bmp::kRgb);
        appendU32(out, static_cast<std::uint32_t>(imageBytes));
        appendU32(out, 0);  // no resolution is known
        appendU32(out, 0);
        // The entry count; 0 stands for the full 2^bits entries (and for "no table").
        const bool shortTable = bits <= 8 && table.size() < (std::size_t{1} << bits);
        appendU32(out, shortTable ? static_cast<std::uint32_t>(table.size()) : 0);
        appendU32(out, 0);  // all colours important
    }
    if (fields) {
        appendU32(out, masks.red);
        appendU32(out, masks.green);
        appendU32(out, masks.blue);
    }
    for (const RgbQuad& entry : table) {
        out.push_back(entry.rgbBlue);
        out.push_back(entry.rgbGreen);
        out.push_back(entry.rgbRed);
        if (!core) out.push_back(entry.rgbReserved);
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodeBmpHeaders(const BmpPicture& picture) {
    std::uint64_t total = 0;
    return headersOf(picture, total);
}

std::vector<std::uint8_t> encodeBmp(const BmpPicture& picture) {
    if (picture.empty()) return {};
    std::uint64_t total = 0;
    std::vector<std::uint8_t> out = headersOf(picture, total);
    if (!picture.hasRows()) {
        out.resize(static_cast<std::size_t>(total), 0);
        return out;
    }
    out.reserve(static_cast<std::size_t>(total));
    // Whole rows at a time, filler included (the picture keeps it zero), bottom row first.
    const std::size_t stride = picture.stride();
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::uint8_t* row = picture.row(y);
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

void encodeBmpBlocks(const BmpPicture& picture, std::size_t blockBytes,
                     const std::function<void(std::span<const std::uint8_t>)>& write) {
    if (picture.empty()) return;
    std::uint64_t total = 0;
    const std::vector<std::uint8_t> headers = headersOf(picture, total);
    const std::size_t stride = picture.stride();
    // Rows are gathered into one block (at least one row, even when a row alone is larger)
    // so that a big picture goes out in a few large writes.
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, blockBytes / stride);
    const std::size_t blockRows =
        std::min<std::size_t>(rowsPerBlock, static_cast<std::size_t>(picture.height));
    // Every row is copied in before the block is handed over, so the block need not be
    // cleared; rows that were never made are zero, and the block is then cleared once.
    const bool rows = picture.hasRows();
    LargeBuffer block(blockRows * stride,
                      rows ? LargeBuffer::Contents::Unspecified : LargeBuffer::Contents::Zeroed);
    write(headers);
    for (int y = picture.height - 1; y >= 0;) {
        std::size_t filled = 0;
        for (std::size_t n = 0; n < blockRows && y >= 0; ++n, --y, filled += stride)
            if (rows) std::memcpy(block.data() + filled, picture.row(y), stride);
        write(std::span<const std::uint8_t>(block.data(), filled));
    }
}

}  // namespace greylab::formats
