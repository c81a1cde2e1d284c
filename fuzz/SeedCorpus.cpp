// Writes the fuzzer's seed corpus: one small file for each variant the decoder reads
// (depths, header forms, row orders, RLE codes, bit fields), into the folder given.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "tests/unit/support/BmpBuilder.h"

namespace {

using greylab::test::BmpRecipe;
using greylab::test::buildBmp;
using Bytes = std::vector<std::uint8_t>;

void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// `data` is the run-length stream as stored. `bits` must be 8 or 4, and the pixel values in the
// stream must stay below the palette size, 16 or 8.
BmpRecipe rle(std::uint16_t bits, Bytes data) {
    BmpRecipe recipe;
    recipe.bits = bits;
    recipe.compression = bits == 8 ? 1 : 2;
    recipe.width = 7;
    recipe.height = 3;
    recipe.palette = greylab::test::distinctPalette(bits == 8 ? 16 : 8);
    recipe.colorsUsed = static_cast<std::uint32_t>(recipe.palette.size());
    recipe.pixels = std::move(data);
    return recipe;
}

// `bits` must be 16 or 32. For 3 by 2 pixels, a 16-bit row is 6 bytes padded to 8, so 16 in all; a
// 32-bit row is 12, so 24. Masks go in the order red, green, blue, alpha.
BmpRecipe fields(std::uint32_t headerSize, std::uint32_t compression, std::uint16_t bits,
                 std::vector<std::uint32_t> masks) {
    BmpRecipe recipe;
    recipe.headerSize = headerSize;
    recipe.compression = compression;
    recipe.bits = bits;
    recipe.width = 3;
    recipe.height = 2;
    recipe.masks = std::move(masks);
    recipe.pixels.assign(bits == 16 ? 16 : 24, 0x5A);
    return recipe;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    namespace formats = greylab::formats;
    const formats::BmpPixelFormat depths[] = {formats::pf1bit,  formats::pf4bit,  formats::pf8bit,
                                              formats::pf15bit, formats::pf16bit, formats::pf24bit,
                                              formats::pf32bit};
    for (formats::BmpPixelFormat format : depths) {
        for (auto form : {formats::BmpHeaderForm::Info, formats::BmpHeaderForm::Core}) {
            formats::BmpPicture picture = greylab::test::patternPicture(5, 3, format);
            picture.headerForm = form;
            // The format's own number is in the name because formats can share a bit count, and
            // their files would then overwrite each other.
            save(folder,
                 "plain-" + std::to_string(picture.bitsPerPixel()) + "-" + std::to_string(format) +
                     (form == formats::BmpHeaderForm::Core ? "-core" : "-info"),
                 formats::encodeBmp(picture));
        }
    }
    BmpRecipe topDown;
    topDown.width = 2;
    // A negative height marks rows stored from the top down. Each row of two 3-byte pixels is
    // padded from 6 bytes to 8.
    topDown.height = -2;
    topDown.pixels = greylab::test::paddedRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    save(folder, "top-down", buildBmp(topDown));
    for (std::uint32_t headerSize : {52u, 56u, 64u, 108u, 124u}) {
        BmpRecipe longer = topDown;
        longer.headerSize = headerSize;
        save(folder, "header-" + std::to_string(headerSize), buildBmp(longer));
    }
    BmpRecipe shortTable;
    shortTable.bits = 8;
    shortTable.width = 3;
    // The table has 3 entries instead of the 256 that 8 bits allow, so the pixels start earlier;
    // the last of the four pixel bytes is row padding.
    shortTable.colorsUsed = 3;
    shortTable.palette = greylab::test::distinctPalette(3);
    shortTable.pixels = {0, 1, 2, 0};
    save(folder, "short-table", buildBmp(shortTable));

    // Three pixels of 5, then 1, 2, 3 copied literally with a pad byte, end of row; two of 7, a
    // jump 2 right and 1 row on, two of 4, end of picture. The first row's seventh pixel and those
    // jumped over get no value.
    save(folder, "rle8",
         buildBmp(rle(8, {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 2, 7, 0, 2, 2, 1, 2, 4, 0, 1})));
    // Nibbles alternate within a run: 5, 0x12 gives 1 2 1 2 1. The literal 3, 4, 5 fills two bytes
    // and needs no pad byte.
    save(folder, "rle4",
         buildBmp(rle(4, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x67, 0, 0, 7, 0x11, 0, 1})));
    // Three full rows of 7, each with its end-of-row code, but no end-of-picture code (0, 1).
    save(folder, "rle8-no-end", buildBmp(rle(8, {7, 1, 0, 0, 7, 2, 0, 0, 7, 3, 0, 0})));

    save(folder, "fields-565", buildBmp(fields(40, 3, 16, {0xF800, 0x07E0, 0x001F})));
    save(folder, "fields-alpha", buildBmp(fields(40, 6, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000})));
    save(folder, "fields-v2", buildBmp(fields(52, 3, 16, {0x0F00, 0x00F0, 0x000F})));
    save(folder, "fields-v5", buildBmp(fields(124, 3, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})));
    save(folder, "fields-v4-1555", buildBmp(fields(108, 3, 16, {0x7C00, 0x03E0, 0x001F, 0x8000})));
    return 0;
}
