#pragma once
// Builds BMP files in memory, field by field, so that each test states the file it needs,
// right or deliberately wrong. Defaults give a valid 1 x 1, 24-bit, bottom-up file with the
// 40-byte header; every size and offset the builder derives can be overridden.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/bmp/BmpCodec.h"

namespace greylab::test {

struct BmpRecipe {
    std::uint32_t headerSize = 40;  // 12 writes the core header with 16-bit sizes
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows stored top-down
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // Bit-field masks: after a 40-byte header, or inside a longer one (red, green, blue at
    // bytes 40..51, alpha at 52..55 when the header is that long).
    std::vector<std::uint32_t> masks;
    std::vector<formats::RgbQuad> palette;  // 3 bytes an entry in a core file, else 4
    std::vector<std::uint8_t> pixels = {0x10, 0x20, 0x30, 0};
    std::optional<std::uint32_t> pixelOffset;  // default: right after the colour table
    std::optional<std::uint32_t> fileSize;     // default: the real length
};

inline void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> buildBmp(const BmpRecipe& recipe) {
    const bool core = recipe.headerSize == 12;
    // A header size the format does not know still gets room for the 40-byte fields, so
    // that only the size field is wrong.
    const std::size_t headerRoom =
        core ? 12 : std::max<std::size_t>(40, std::min<std::size_t>(recipe.headerSize, 124));
    const std::size_t afterHeader = 14 + headerRoom;
    const std::size_t trailingMasks = recipe.headerSize == 40 ? recipe.masks.size() * 4 : 0;
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t paletteStart = afterHeader + trailingMasks;
    const std::size_t pixelStart = paletteStart + recipe.palette.size() * entrySize;

    std::vector<std::uint8_t> out(pixelStart, 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 10, recipe.pixelOffset.value_or(static_cast<std::uint32_t>(pixelStart)));
    putU32(out, 14, recipe.headerSize);
    if (core) {
        putU16(out, 18, static_cast<std::uint32_t>(recipe.width));
        putU16(out, 20, static_cast<std::uint32_t>(recipe.height));
        putU16(out, 22, recipe.planes);
        putU16(out, 24, recipe.bits);
    } else {
        putU32(out, 18, static_cast<std::uint32_t>(recipe.width));
        putU32(out, 22, static_cast<std::uint32_t>(recipe.height));
        putU16(out, 26, recipe.planes);
        putU16(out, 28, recipe.bits);
        putU32(out, 30, recipe.compression);
        putU32(out, 34, recipe.imageSize);
        putU32(out, 46, recipe.colorsUsed);
        const std::size_t maskRoom =
            recipe.headerSize == 40 ? recipe.masks.size() : (headerRoom - 40) / 4;
        for (std::size_t i = 0; i < recipe.masks.size() && i < maskRoom; ++i)
            putU32(out, 14 + 40 + 4 * i, recipe.masks[i]);
    }
    for (std::size_t i = 0; i < recipe.palette.size(); ++i) {
        const std::size_t at = paletteStart + i * entrySize;
        out[at] = recipe.palette[i].rgbBlue;
        out[at + 1] = recipe.palette[i].rgbGreen;
        out[at + 2] = recipe.palette[i].rgbRed;
        if (!core) out[at + 3] = recipe.palette[i].rgbReserved;
    }
    out.insert(out.end(), recipe.pixels.begin(), recipe.pixels.end());
    putU32(out, 2, recipe.fileSize.value_or(static_cast<std::uint32_t>(out.size())));
    return out;
}

// Stored rows: each row's bytes followed by zero filler up to a multiple of 4.
inline std::vector<std::uint8_t> paddedRows(const std::vector<std::vector<std::uint8_t>>& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// A palette of `count` distinct entries, the reserved byte included.
inline std::vector<formats::RgbQuad> distinctPalette(std::size_t count, bool withReserved = true) {
    std::vector<formats::RgbQuad> palette(count);
    for (std::size_t i = 0; i < count; ++i)
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 7),
                      static_cast<std::uint8_t>(withReserved ? i % 5 : 0)};
    return palette;
}

// A width x height picture in `format` whose pixel bytes all differ from row to row and
// column to column (filler bytes stay zero); paletted formats get a full distinct palette.
// A bitmap of it: TBitmap(patternPicture(…)).
inline formats::BmpPicture patternPicture(int width, int height, formats::BmpPixelFormat format) {
    formats::BmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.format = format;
    picture.makeRows();
    const int bits = picture.bitsPerPixel();
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<std::uint8_t>(static_cast<std::size_t>(y) * 31 + i * 7 + 1);
    }
    if (bits <= 8) picture.palette = distinctPalette(std::size_t{1} << bits);
    return picture;
}

}  // namespace greylab::test
