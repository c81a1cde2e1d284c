// Writing bitmaps as BMP files: the exact header fields, colour tables and masks, and
// write-then-read round trips in every depth and header form the writer emits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Exceptions.h"
#include "tests/unit/support/BmpBuilder.h"

namespace greylab {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t byteAt(const Bytes& file, std::size_t at) { return file[at]; }
std::uint32_t u32(const Bytes& file, std::size_t at) {
    return byteAt(file, at) | (byteAt(file, at + 1) << 8) | (byteAt(file, at + 2) << 16) |
           (byteAt(file, at + 3) << 24);
}
std::uint32_t u16(const Bytes& file, std::size_t at) {
    return byteAt(file, at) | (byteAt(file, at + 1) << 8);
}

TEST(BmpEncode, EmptyBitmapsGiveNoBytes) {
    EXPECT_TRUE(encodeBmp(TBitmap()).empty());
    TBitmap noRows;
    noRows.SetShape(5, 0, pf24bit);
    EXPECT_TRUE(encodeBmp(noRows).empty());
}

TEST(BmpEncode, A24BitBitmapGetsThe40ByteHeaderAndBottomUpRows) {
    const TBitmap bitmap = test::patternBitmap(3, 2, pf24bit);
    const Bytes file = encodeBmp(bitmap);
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());
    EXPECT_EQ(u32(file, 6), 0u);
    EXPECT_EQ(u32(file, 10), 54u);
    EXPECT_EQ(u32(file, 14), 40u);
    EXPECT_EQ(u32(file, 18), 3u);
    EXPECT_EQ(u32(file, 22), 2u);  // positive height: bottom-up
    EXPECT_EQ(u16(file, 26), 1u);
    EXPECT_EQ(u16(file, 28), 24u);
    EXPECT_EQ(u32(file, 30), 0u);  // BI_RGB
    EXPECT_EQ(u32(file, 34), 24u);
    EXPECT_EQ(u32(file, 46), 0u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66),
              Bytes(bitmap.ScanLine(1), bitmap.ScanLine(1) + 12));
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()),
              Bytes(bitmap.ScanLine(0), bitmap.ScanLine(0) + 12));
    EXPECT_EQ(file[54 + 9], 0) << "filler";
}

TEST(BmpEncode, ShortPalettesAreCountedInThe40ByteHeader) {
    TBitmap bitmap = test::patternBitmap(2, 1, pf8bit);
    bitmap.SetPalette(test::distinctPalette(4));
    const Bytes file = encodeBmp(bitmap);
    EXPECT_EQ(u32(file, 46), 4u);
    EXPECT_EQ(u32(file, 10), 54u + 16);
    EXPECT_EQ(file[54 + 4 * 3 + 3], bitmap.Palette()[3].rgbReserved);
}

// The core header has no entry count: readers expect all 2^bits entries of 3 bytes.
TEST(BmpEncode, CoreFormWritesAFullTableOf3ByteEntries) {
    TBitmap bitmap = test::patternBitmap(2, 1, pf4bit);
    bitmap.SetHeaderForm(BmpHeaderForm::Core);
    bitmap.SetPalette(test::distinctPalette(3));
    const Bytes file = encodeBmp(bitmap);
    EXPECT_EQ(u32(file, 14), 12u);
    EXPECT_EQ(u16(file, 18), 2u);
    EXPECT_EQ(u16(file, 20), 1u);
    EXPECT_EQ(u16(file, 24), 4u);
    EXPECT_EQ(u32(file, 10), 14u + 12 + 16 * 3);
    EXPECT_EQ(Bytes(file.begin() + 26 + 6, file.begin() + 26 + 9),
              (Bytes{bitmap.Palette()[2].rgbBlue, bitmap.Palette()[2].rgbGreen,
                     bitmap.Palette()[2].rgbRed}));
    EXPECT_EQ(Bytes(file.begin() + 26 + 9, file.begin() + 26 + 48), Bytes(39, 0));
}

TEST(BmpEncode, PalettedBitmapWithoutPaletteGetsAGreyRamp) {
    TBitmap bitmap;
    bitmap.SetShape(1, 1, pf1bit);
    const Bytes file = encodeBmp(bitmap);
    EXPECT_EQ(u32(file, 46), 0u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
}

struct MaskCase {
    const char* name;
    TPixelFormat format;
    ColorMasks masks;
    std::uint32_t compression;
    std::vector<std::uint32_t> written;
};

TEST(BmpEncode, BitFieldsOnlyForMasksOtherThanTheDefault) {
    const MaskCase cases[] = {
        {"15-bit", pf15bit, {}, 0, {}},
        {"16-bit without masks means 5-6-5", pf16bit, {}, 3, {0xF800, 0x07E0, 0x001F}},
        {"16-bit 4-4-4", pf16bit, {0x0F00, 0x00F0, 0x000F, 0}, 3, {0x0F00, 0x00F0, 0x000F}},
        {"16-bit with the 5-5-5 masks spelt out", pf15bit, {0x7C00, 0x03E0, 0x001F, 0}, 0, {}},
        {"32-bit", pf32bit, {}, 0, {}},
        {"32-bit with the default masks spelt out", pf32bit, {0xFF0000, 0xFF00, 0xFF, 0}, 0, {}},
        {"32-bit with an alpha mask only", pf32bit, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, {}},
        {"32-bit red and blue swapped",
         pf32bit,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         3,
         {0xFF, 0xFF00, 0xFF0000}},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = test::patternBitmap(1, 1, c.format);
        bitmap.SetMasks(c.masks);
        const Bytes file = encodeBmp(bitmap);
        EXPECT_EQ(u32(file, 30), c.compression);
        EXPECT_EQ(u32(file, 10), 54u + 4 * c.written.size());
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(u32(file, 54 + 4 * i), c.written[i]);
    }
}

// Neither masks nor sizes above 65535 fit the core header: such bitmaps get the 40-byte one.
TEST(BmpEncode, CoreFormFallsBackWhenItCannotHoldTheBitmap) {
    TBitmap masked = test::patternBitmap(1, 1, pf16bit);
    masked.SetHeaderForm(BmpHeaderForm::Core);
    TBitmap wide = test::patternBitmap(70000, 1, pf8bit);
    wide.SetHeaderForm(BmpHeaderForm::Core);
    for (const TBitmap* bitmap : {&masked, &wide}) {
        const Bytes file = encodeBmp(*bitmap);
        EXPECT_EQ(u32(file, 14), 40u);
        EXPECT_EQ(decodeBmp(file).Width(), bitmap->Width());
    }
}

TEST(BmpEncode, BitmapsBeyondTheFileFormatsSizesAreRefusedBeforeAnyWork) {
    TBitmap huge;
    huge.SetShape(40000, 40000, pf24bit);  // 4.8 GB of rows, never allocated
    EXPECT_THROW(encodeBmp(huge), EInvalidGraphicOperation);
}

// Handed over in pieces, the file is the same bytes: headers first, then whole rows in
// blocks of about the size asked for (a single row when one row is larger).
TEST(BmpEncode, BlocksAddUpToTheSameFile) {
    const TBitmap bitmap = test::patternBitmap(7, 9, pf8bit);  // stride 8
    const Bytes whole = encodeBmp(bitmap);
    const std::size_t headers = whole.size() - 9 * 8;
    for (std::size_t block : {1u, 8u, 17u, 24u, 1000u}) {
        SCOPED_TRACE(block);
        std::vector<std::size_t> sizes;
        Bytes joined;
        encodeBmpBlocks(bitmap, block, [&](std::span<const std::uint8_t> piece) {
            sizes.push_back(piece.size());
            joined.insert(joined.end(), piece.begin(), piece.end());
        });
        EXPECT_EQ(joined, whole);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.front(), headers);
        const std::size_t rowsPerBlock =
            std::min<std::size_t>(9, std::max<std::size_t>(1, block / 8));
        for (std::size_t i = 1; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], rowsPerBlock * 8);
    }
}

TEST(BmpEncode, BlocksOfAnOversizedBitmapAreRefusedBeforeTheFirstPiece) {
    TBitmap huge;
    huge.SetShape(40000, 40000, pf24bit);
    bool called = false;
    EXPECT_THROW(
        encodeBmpBlocks(huge, 1 << 20, [&](std::span<const std::uint8_t>) { called = true; }),
        EInvalidGraphicOperation);
    EXPECT_FALSE(called);
}

struct RoundTripFormat {
    TPixelFormat format;
    ColorMasks masks;
};

// Write, read back: same size, depth, masks, palette, header form and every row byte.
TEST(BmpEncode, RoundTripsKeepEverythingAtEveryDepthAndForm) {
    const RoundTripFormat formats[] = {
        {pf1bit, {}},
        {pf4bit, {}},
        {pf8bit, {}},
        {pf15bit, {}},
        {pf16bit, {0xF800, 0x07E0, 0x001F, 0}},
        {pf24bit, {}},
        {pf32bit, {}},
        {pf32bit, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
    };
    for (const RoundTripFormat& f : formats) {
        for (BmpHeaderForm form : {BmpHeaderForm::Info, BmpHeaderForm::Core}) {
            for (int width : {1, 2, 3, 5, 33}) {
                for (int height : {1, 4}) {
                    SCOPED_TRACE(testing::Message()
                                 << "format " << f.format
                                 << (form == BmpHeaderForm::Core ? " core " : " info ") << width
                                 << " x " << height);
                    TBitmap original = test::patternBitmap(width, height, f.format);
                    original.SetMasks(f.masks);
                    original.SetHeaderForm(form);
                    const TBitmap copy = decodeBmp(encodeBmp(original));
                    ASSERT_EQ(copy.Width(), width);
                    ASSERT_EQ(copy.Height(), height);
                    EXPECT_EQ(copy.PixelFormat(), f.format);
                    EXPECT_EQ(copy.Masks(), f.masks);
                    std::vector<TRGBQuad> palette = original.Palette();
                    if (form == BmpHeaderForm::Core)  // 3-byte entries: no reserved byte
                        for (TRGBQuad& entry : palette) entry.rgbReserved = 0;
                    EXPECT_EQ(copy.Palette(), palette);
                    const bool fields = f.masks != ColorMasks{};
                    EXPECT_EQ(copy.HeaderForm(), fields ? BmpHeaderForm::Info : form);
                    for (int y = 0; y < height; ++y)
                        EXPECT_EQ(
                            Bytes(copy.ScanLine(y), copy.ScanLine(y) + copy.Stride()),
                            Bytes(original.ScanLine(y), original.ScanLine(y) + original.Stride()))
                            << "row " << y;
                }
            }
        }
    }
}

// A top-down file is written back bottom-up, the picture unchanged.
TEST(BmpEncode, TopDownFilesAreWrittenBottomUp) {
    test::BmpRecipe recipe;
    recipe.width = 1;
    recipe.height = -2;
    recipe.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    const Bytes file = encodeBmp(decodeBmp(test::buildBmp(recipe)));
    EXPECT_EQ(u32(file, 22), 2u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace greylab
