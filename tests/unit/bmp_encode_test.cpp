// Writing pictures as BMP files with formats' BMP codec: the exact header fields, colour
// tables and masks, and write-then-read round trips in every depth and header form the
// writer emits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"
#include "tests/unit/support/BmpBuilder.h"

namespace greylab::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Widens the byte to 32 unsigned bits before the callers shift it: as a plain int, a byte of 0x80
// or more shifted left by 24 would not fit. The index is not checked, so it must lie inside the
// file.
std::uint32_t byteAt(const Bytes& file, std::size_t at) { return file[at]; }
// BMP numbers are stored low byte first: 0x46 0 0 0 reads as 70.
std::uint32_t u32(const Bytes& file, std::size_t at) {
    return byteAt(file, at) | (byteAt(file, at + 1) << 8) | (byteAt(file, at + 2) << 16) |
           (byteAt(file, at + 3) << 24);
}
// Returns 32 bits although it reads 16, so results compare with unsigned literals without a change
// of sign.
std::uint32_t u16(const Bytes& file, std::size_t at) {
    return byteAt(file, at) | (byteAt(file, at + 1) << 8);
}

// A picture of a given size, its rows not made: they read as zero.
BmpPicture shapeOnly(int width, int height, BmpPixelFormat format) {
    // makeRows is not called, so even a shape of several gigabytes costs no pixel memory. The
    // tests of oversized pictures depend on that.
    BmpPicture picture;
    picture.width = width;
    picture.height = height;
    picture.format = format;
    return picture;
}

TEST(BmpEncode, EmptyPicturesGiveNoBytes) {
    EXPECT_TRUE(encodeBmp(BmpPicture()).empty());
    // One zero side is enough: a width of 5 with no rows still gives no file, not even headers.
    EXPECT_TRUE(encodeBmp(shapeOnly(5, 0, pf24bit)).empty());
}

// Rows that were never made are written as zero bytes, whole or in blocks.
TEST(BmpEncode, RowsNeverMadeAreWrittenAsZero) {
    BmpPicture made = shapeOnly(5, 3, pf8bit);
    // The reference picture has real rows, which start out as zero, so its file is what the unmade
    // picture must match byte for byte.
    made.makeRows();
    const Bytes expected = encodeBmp(made);
    EXPECT_EQ(encodeBmp(shapeOnly(5, 3, pf8bit)), expected);
    Bytes joined;
    // Five 8-bit pixels have a stride of 8, so a block size of 8 asks for one row at a time.
    encodeBmpBlocks(shapeOnly(5, 3, pf8bit), 8, [&](std::span<const std::uint8_t> piece) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    });
    EXPECT_EQ(joined, expected);
}

TEST(BmpEncode, A24BitPictureGetsThe40ByteHeaderAndBottomUpRows) {
    // Three 24-bit pixels are 9 bytes plus 3 of filler, giving a stride of 12.
    const BmpPicture picture = test::patternPicture(3, 2, pf24bit);
    const Bytes file = encodeBmp(picture);
    // 54 bytes of headers and two rows of 12 make 78. Asserted, because the fixed positions read
    // below must exist.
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
    // The size of the pixel data alone, 2 x 12 bytes, filler included.
    EXPECT_EQ(u32(file, 34), 24u);
    EXPECT_EQ(u32(file, 46), 0u);
    // The first stored row is picture row 1, the bottom one; row 0 follows at 54 + 12 = 66.
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 66),
              Bytes(picture.row(1), picture.row(1) + 12));
    EXPECT_EQ(Bytes(file.begin() + 66, file.end()), Bytes(picture.row(0), picture.row(0) + 12));
    // The first byte after the 9 pixel bytes of the first stored row.
    EXPECT_EQ(file[54 + 9], 0) << "filler";
}

TEST(BmpEncode, ShortPalettesAreCountedInThe40ByteHeader) {
    BmpPicture picture = test::patternPicture(2, 1, pf8bit);
    picture.palette = test::distinctPalette(4);
    const Bytes file = encodeBmp(picture);
    EXPECT_EQ(u32(file, 46), 4u);
    // Four entries of 4 bytes move the pixels from 54 to 70; the offset has to follow the real
    // length of the table.
    EXPECT_EQ(u32(file, 10), 54u + 16);
    // Entry 3 starts at 54 + 12, and its fourth byte is the reserved one, which this header form
    // keeps.
    EXPECT_EQ(file[54 + 4 * 3 + 3], picture.palette[3].rgbReserved);
}

// The core header has no entry count: readers expect all 2^bits entries of 3 bytes.
TEST(BmpEncode, CoreFormWritesAFullTableOf3ByteEntries) {
    BmpPicture picture = test::patternPicture(2, 1, pf4bit);
    picture.headerForm = BmpHeaderForm::Core;
    picture.palette = test::distinctPalette(3);
    const Bytes file = encodeBmp(picture);
    EXPECT_EQ(u32(file, 14), 12u);
    EXPECT_EQ(u16(file, 18), 2u);
    EXPECT_EQ(u16(file, 20), 1u);
    EXPECT_EQ(u16(file, 24), 4u);
    // 14 + 12 bytes of headers and 16 entries of 3 bytes put the pixels at 74, although the
    // picture has only 3 colours.
    EXPECT_EQ(u32(file, 10), 14u + 12 + 16 * 3);
    // Entry 2 starts 2 x 3 = 6 bytes into the table at 26. Its bytes are stored in the order blue,
    // green, red.
    EXPECT_EQ(Bytes(file.begin() + 26 + 6, file.begin() + 26 + 9),
              (Bytes{picture.palette[2].rgbBlue, picture.palette[2].rgbGreen,
                     picture.palette[2].rgbRed}));
    // Entries 3 to 15 are missing from the palette, so they are written as 13 x 3 = 39 zero bytes.
    EXPECT_EQ(Bytes(file.begin() + 26 + 9, file.begin() + 26 + 48), Bytes(39, 0));
}

TEST(BmpEncode, PalettedPictureWithoutPaletteGetsAGreyRamp) {
    const Bytes file = encodeBmp(shapeOnly(1, 1, pf1bit));
    // A count of 0 stands for the full table of the depth, here the 2 entries checked next: black,
    // then white.
    EXPECT_EQ(u32(file, 46), 0u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
}

// One layout to write: the compression value expected in the header and the masks expected right
// after it. An empty list means that no mask bytes are written.
struct MaskCase {
    const char* name;
    BmpPixelFormat format;
    ColorMasks masks;
    std::uint32_t compression;
    std::vector<std::uint32_t> written;
};

TEST(BmpEncode, BitFieldsOnlyForMasksOtherThanTheDefault) {
    // What decides is whether the colour masks differ from the default of the format, not whether
    // masks were given. An alpha mask alone does not bring in bit fields, and when the colour
    // masks do, only red, green and blue are written, so alpha is dropped.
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
        BmpPicture picture = test::patternPicture(1, 1, c.format);
        picture.masks = c.masks;
        const Bytes file = encodeBmp(picture);
        EXPECT_EQ(u32(file, 30), c.compression);
        // Each mask written moves the pixels by 4 bytes: three put them at 54 + 12 = 66.
        EXPECT_EQ(u32(file, 10), 54u + 4 * c.written.size());
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(u32(file, 54 + 4 * i), c.written[i]);
    }
}

// Neither masks nor sizes above 65535 fit the core header: such bitmaps get the 40-byte one.
TEST(BmpEncode, CoreFormFallsBackWhenItCannotHoldThePicture) {
    // pf16bit needs its masks written, and the core form has no place for them.
    BmpPicture masked = test::patternPicture(1, 1, pf16bit);
    masked.headerForm = BmpHeaderForm::Core;
    // 70000 does not fit the 16-bit width field of the core header; the width read back below
    // shows that it was not cut.
    BmpPicture wide = test::patternPicture(70000, 1, pf8bit);
    wide.headerForm = BmpHeaderForm::Core;
    for (const BmpPicture* picture : {&masked, &wide}) {
        const Bytes file = encodeBmp(*picture);
        EXPECT_EQ(u32(file, 14), 40u);
        EXPECT_EQ(decodeBmp(file).width, picture->width);
    }
}

// The kind and message of what `call` throws, "none" when it throws nothing.
template <class Call>
std::string failureOf(Call call) {
    // Only TooLarge is named. A failure of another kind becomes "other: ", so a right text with a
    // wrong kind still fails the comparison.
    try {
        call();
        return "none";
    } catch (const PictureFormatError& e) {
        return (e.kind() == PictureFormatError::Kind::TooLarge ? "TooLarge: " : "other: ") +
               e.Message();
    }
}

TEST(BmpEncode, PicturesBeyondTheFileFormatsSizesAreRefusedBeforeAnyWork) {
    // A row is 120000 bytes, and 40000 of them are 4,800,000,000, more than the 4,294,967,295 that
    // the 32-bit file size field can hold.
    const BmpPicture huge = shapeOnly(40000, 40000, pf24bit);  // 4.8 GB of rows, never made
    EXPECT_EQ(failureOf([&] { encodeBmp(huge); }),
              "TooLarge: Bitmap is too large to be saved as a BMP file");
    // Asking for the headers alone must refuse as well, as they would already carry the size that
    // does not fit.
    EXPECT_EQ(failureOf([&] { encodeBmpHeaders(huge); }),
              "TooLarge: Bitmap is too large to be saved as a BMP file");
}

// Handed over in pieces, the file is the same bytes: headers first, then whole rows in
// blocks of about the size asked for (a single row when one row is larger).
TEST(BmpEncode, BlocksAddUpToTheSameFile) {
    const BmpPicture picture = test::patternPicture(7, 9, pf8bit);  // stride 8
    const Bytes whole = encodeBmp(picture);
    // What remains after 9 rows of 8 bytes is the headers and the colour table, expected as one
    // piece of its own.
    const std::size_t headers = whole.size() - 9 * 8;
    for (std::size_t block : {1u, 8u, 17u, 24u, 1000u}) {
        SCOPED_TRACE(block);
        std::vector<std::size_t> sizes;
        Bytes joined;
        encodeBmpBlocks(picture, block, [&](std::span<const std::uint8_t> piece) {
            sizes.push_back(piece.size());
            joined.insert(joined.end(), piece.begin(), piece.end());
        });
        EXPECT_EQ(joined, whole);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.front(), headers);
        // A block holds as many whole rows as fit, at least 1 and at most all 9: sizes 1 and 8
        // give 1 row, 17 gives 2, 24 gives 3 and 1000 gives 9.
        const std::size_t rowsPerBlock =
            std::min<std::size_t>(9, std::max<std::size_t>(1, block / 8));
        // Skips the headers at index 0 and the last block, which may be shorter: 9 rows in blocks
        // of 2 end with a single row.
        for (std::size_t i = 1; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], rowsPerBlock * 8);
    }
}

TEST(BmpEncode, BlocksOfAnOversizedPictureAreRefusedBeforeTheFirstPiece) {
    const BmpPicture huge = shapeOnly(40000, 40000, pf24bit);
    bool called = false;
    EXPECT_EQ(failureOf([&] {
                  encodeBmpBlocks(huge, 1 << 20,
                                  [&](std::span<const std::uint8_t>) { called = true; });
              }),
              "TooLarge: Bitmap is too large to be saved as a BMP file");
    // The size is checked before the callback runs, so a caller that writes pieces to a file has
    // written nothing when the refusal comes.
    EXPECT_FALSE(called);
}

struct RoundTripFormat {
    BmpPixelFormat format;
    ColorMasks masks;
};

// Write, read back: same size, depth, masks, palette, header form and every row byte.
TEST(BmpEncode, RoundTripsKeepEverythingAtEveryDepthAndForm) {
    // pf16bit spells out 5-6-5 because reading returns those masks explicitly; with empty ones the
    // comparison would fail. The last entry has 10 bits a colour, a layout that only bit fields
    // can describe.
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
                    BmpPicture original = test::patternPicture(width, height, f.format);
                    original.masks = f.masks;
                    original.headerForm = form;
                    const BmpPicture copy = decodeBmp(encodeBmp(original));
                    ASSERT_EQ(copy.width, width);
                    ASSERT_EQ(copy.height, height);
                    EXPECT_EQ(copy.format, f.format);
                    EXPECT_EQ(copy.masks, f.masks);
                    // The expectation is adjusted on a copy, so the original stays as it was
                    // encoded.
                    std::vector<RgbQuad> palette = original.palette;
                    if (form == BmpHeaderForm::Core)  // 3-byte entries: no reserved byte
                        for (RgbQuad& entry : palette) entry.rgbReserved = 0;
                    EXPECT_EQ(copy.palette, palette);
                    // Masks force the 40-byte header even when the core form was asked for, so the
                    // form read back then differs from the original's.
                    const bool fields = f.masks != ColorMasks{};
                    EXPECT_EQ(copy.headerForm, fields ? BmpHeaderForm::Info : form);
                    for (int y = 0; y < height; ++y)
                        EXPECT_EQ(Bytes(copy.row(y), copy.row(y) + copy.stride()),
                                  Bytes(original.row(y), original.row(y) + original.stride()))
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
    // Negative, so the first stored row, 1 2 3, is the top one.
    recipe.height = -2;
    recipe.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    const Bytes file = encodeBmp(decodeBmp(test::buildBmp(recipe)));
    // Positive again: the writer stores the bottom row first, so 4 5 6 now leads the pixel data.
    EXPECT_EQ(u32(file, 22), 2u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace greylab::formats
