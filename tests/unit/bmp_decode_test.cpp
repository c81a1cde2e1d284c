// Decoding well-formed BMP files of every supported variant with formats' BMP codec:
// depths, header forms, row orders, compressions and bit fields. Damaged files are in
// bmp_hostile_test.cpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"
#include "tests/unit/support/BmpBuilder.h"

namespace greylab::formats {
namespace {

using test::BmpRecipe;
using test::buildBmp;
using Bytes = std::vector<std::uint8_t>;

// Copies bytes straight from the row pointer, with no check of its own: y must be a row of the
// picture, and the count must stay within that row. Row 0 is the top row, whatever order the file
// stored.
Bytes rowOf(const BmpPicture& picture, int y, std::size_t bytes) {
    const std::uint8_t* row = picture.row(y);
    return Bytes(row, row + bytes);
}

// Zero bytes are not a read error: they decode to a picture of size 0 x 0 in the device format
// with no rows, while 1 to 13 bytes fail in the next test.
TEST(BmpDecode, ZeroBytesGiveAnEmptyPicture) {
    const BmpPicture picture = decodeBmp({});
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_EQ(picture.format, pfDevice);
    EXPECT_FALSE(picture.hasRows());
}

TEST(BmpDecode, FilesShorterThanTheFileHeaderAreReadErrors) {
    // 13 is one byte short of the 14-byte file header, so it pins the boundary.
    for (std::size_t length : {1u, 2u, 13u}) {
        // The second byte is 'B' too, not 'M', so a read error here shows that the length is
        // judged before the signature.
        const Bytes file(length, 'B');
        try {
            decodeBmp(file);
            // Reached only when nothing was thrown. It records a failure without throwing, so the
            // loop goes on to the next length.
            ADD_FAILURE() << length << " bytes decoded";
        } catch (const PictureFormatError& e) {
            EXPECT_EQ(e.kind(), PictureFormatError::Kind::ReadError) << length << " bytes";
            EXPECT_EQ(e.Message(), "Stream read error") << length << " bytes";
        }
    }
}

TEST(BmpDecode, FilesNotBeginningWithBMAreNotValid) {
    // The default recipe gives a whole file, so swapping its first two bytes to "MB" leaves the
    // signature as its only damage.
    Bytes reversed = buildBmp({});
    std::swap(reversed[0], reversed[1]);
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Each file has at least 14 bytes, so none fails as a short read and the signature alone
    // decides. The lower-case "bm" shows that case matters. The expected text is the bare one,
    // without a colon and a detail after it.
    for (const Bytes& file :
         {Bytes(14, 0), reversed, png, Bytes{'b', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}) {
        try {
            decodeBmp(file);
            ADD_FAILURE() << "decoded";
        } catch (const PictureFormatError& e) {
            EXPECT_EQ(e.kind(), PictureFormatError::Kind::Invalid);
            EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        }
    }
}

struct DepthCase {
    std::uint16_t bits;
    BmpPixelFormat format;
};

// Every depth at widths that need 0 to 3 filler bytes, bottom-up and top-down: row 0 of
// the picture is its top row, pixel bytes are kept as stored, and the file's
// filler bytes (non-zero here) do not reach the picture's rows.
TEST(BmpDecode, EveryDepthKeepsItsBytesAndTurnsRowsTheRightWayUp) {
    // At 16 bits without masks the layout is 5-5-5, which is why that depth is expected as pf15bit
    // and not pf16bit.
    const DepthCase depths[] = {{1, pf1bit},   {4, pf4bit},   {8, pf8bit},
                                {16, pf15bit}, {24, pf24bit}, {32, pf32bit}};
    for (const DepthCase& depth : depths) {
        for (int width : {1, 2, 3, 5, 33}) {
            for (int height : {1, 3}) {
                for (bool topDown : {false, true}) {
                    SCOPED_TRACE(testing::Message() << depth.bits << " bits, " << width << " x "
                                                    << height << (topDown ? " top-down" : ""));
                    // Bits rounded up to whole bytes: 33 pixels at 1 bit give (33 + 7) / 8 = 5
                    // bytes.
                    const std::size_t rowBytes =
                        (static_cast<std::size_t>(width) * depth.bits + 7) / 8;
                    // Rows in the file fill a multiple of 4 bytes: 5 bytes of pixels take 8, so 3
                    // of them are filler.
                    const std::size_t stride = (rowBytes + 3) / 4 * 4;
                    std::vector<Bytes> stored(static_cast<std::size_t>(height));
                    Bytes pixels;
                    // s counts rows in file order, so stored[0] is the bottom row unless the file
                    // is top-down. The s * 64 term makes the rows differ at every position, so
                    // swapped rows cannot compare equal; values past 255 wrap, which does no harm.
                    for (std::size_t s = 0; s < stored.size(); ++s) {
                        for (std::size_t i = 0; i < rowBytes; ++i)
                            stored[s].push_back(static_cast<std::uint8_t>(s * 64 + i * 3 + 1));
                        pixels.insert(pixels.end(), stored[s].begin(), stored[s].end());
                        // Non-zero filler, so that filler copied into the picture would show up in
                        // the stride comparison below.
                        pixels.resize(pixels.size() + (stride - rowBytes), 0xEE);
                    }
                    BmpRecipe recipe;
                    recipe.bits = depth.bits;
                    recipe.width = width;
                    // A negative height in the file marks top-down storage; the picture's own
                    // height is still expected to be positive.
                    recipe.height = topDown ? -height : height;
                    // A full table for the depth, 16 entries at 4 bits for example, so no
                    // generated index can fall past it and be refused.
                    if (depth.bits <= 8)
                        recipe.palette = test::distinctPalette(std::size_t{1} << depth.bits);
                    recipe.pixels = pixels;

                    const BmpPicture picture = decodeBmp(buildBmp(recipe));
                    // The size is asserted, not just expected, because the loops below read rows
                    // through raw pointers that a wrong size would not cover.
                    ASSERT_EQ(picture.width, width);
                    ASSERT_EQ(picture.height, height);
                    EXPECT_EQ(picture.format, depth.format);
                    EXPECT_EQ(picture.headerForm, BmpHeaderForm::Info);
                    EXPECT_EQ(picture.palette, recipe.palette);
                    for (int y = 0; y < height; ++y) {
                        // With height 3 and bottom-up storage, picture row 0 is stored[2];
                        // top-down it is stored[0]. Bits past the width in the last byte are
                        // compared as well, so they must be kept as stored.
                        EXPECT_EQ(rowOf(picture, y, rowBytes),
                                  stored[static_cast<std::size_t>(topDown ? y : height - 1 - y)])
                            << "row " << y;
                        // This second comparison covers the whole stride: the pixel bytes again,
                        // then zeros where the file had 0xEE.
                        EXPECT_EQ(
                            rowOf(picture, y, stride),
                            [&] {
                                Bytes expected =
                                    stored[static_cast<std::size_t>(topDown ? y : height - 1 - y)];
                                expected.resize(stride, 0);
                                return expected;
                            }())
                            << "filler of row " << y;
                    }
                }
            }
        }
    }
}

// The same 8-bit picture under every information header form; only the 12-byte core form
// is remembered as such, and it stores 3-byte colour entries.
TEST(BmpDecode, EveryHeaderFormReadsTheSamePicture) {
    for (std::uint32_t headerSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        const bool core = headerSize == 12;
        BmpRecipe recipe;
        recipe.headerSize = headerSize;
        recipe.bits = 8;
        recipe.width = 3;
        recipe.height = 2;
        // Core entries have no reserved byte, so the expected palette is built without one;
        // otherwise it could not equal what was read back.
        recipe.palette = test::distinctPalette(4, /*withReserved=*/!core);
        // The core form has no field for the colour count, so it is set for the other forms only.
        // All forms must still give four entries, not the 256 that 8 bits allow.
        if (!core) recipe.colorsUsed = 4;
        // The first row listed is stored first and is therefore the bottom one, which is why
        // picture row 0 is expected to be 3 2 1.
        recipe.pixels = test::paddedRows({{0, 1, 2}, {3, 2, 1}});

        const BmpPicture picture = decodeBmp(buildBmp(recipe));
        EXPECT_EQ(picture.headerForm, core ? BmpHeaderForm::Core : BmpHeaderForm::Info);
        EXPECT_EQ(picture.format, pf8bit);
        EXPECT_EQ(picture.palette, recipe.palette);
        EXPECT_EQ(rowOf(picture, 0, 3), (Bytes{3, 2, 1}));
        EXPECT_EQ(rowOf(picture, 1, 3), (Bytes{0, 1, 2}));
    }
}

TEST(BmpDecode, CoreHeaderSizesAreUnsigned16Bit) {
    BmpRecipe recipe;
    recipe.headerSize = 12;
    // As a signed 16-bit number 40000 would read as 40000 - 65536 = -25536.
    recipe.width = 40000;  // would be negative as a signed 16-bit number
    recipe.height = 1;
    // 40000 pixels of 3 bytes are 120000 bytes, already a multiple of 4, so the row needs no
    // filler.
    recipe.pixels.assign(120000, 7);
    const BmpPicture picture = decodeBmp(buildBmp(recipe));
    EXPECT_EQ(picture.width, 40000);
    EXPECT_EQ(picture.format, pf24bit);
}

TEST(BmpDecode, ColourCountBelowTheDepthGivesAShortPalette) {
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.width = 2;
    // Two declared entries where 8 bits allow 256. The pixels use only indexes 0 and 1, since an
    // index past the table makes the file invalid.
    recipe.colorsUsed = 2;
    recipe.palette = test::distinctPalette(2);
    recipe.pixels = test::paddedRows({{1, 0}});
    EXPECT_EQ(decodeBmp(buildBmp(recipe)).palette, recipe.palette);
}

// A gap between the colour table and the pixels: the offset says where they begin.
TEST(BmpDecode, PixelsStartAtTheStatedOffset) {
    BmpRecipe recipe;
    recipe.width = 1;
    recipe.pixels = {0xAA, 0xAA, 0xAA, 0xAA, 1, 2, 3, 0};
    // 54 is the 14-byte file header plus the 40-byte information header. The extra 4 skip the 0xAA
    // bytes; a reader that ignored the offset would return those instead of 1 2 3.
    recipe.pixelOffset = 54 + 4;
    EXPECT_EQ(rowOf(decodeBmp(buildBmp(recipe)), 0, 3), (Bytes{1, 2, 3}));
}

// Writers that stop right after the last pixel leave out the last row's filler.
TEST(BmpDecode, LastRowMayLackItsFiller) {
    BmpRecipe recipe;
    recipe.width = 1;
    recipe.height = 2;
    // Two rows of stride 4 would take 8 bytes. The last row has its 3 pixel bytes but not its
    // filler, so 7 are enough.
    recipe.pixels = {1, 2, 3, 0, 4, 5, 6};
    const BmpPicture picture = decodeBmp(buildBmp(recipe));
    EXPECT_EQ(rowOf(picture, 0, 3), (Bytes{4, 5, 6}));
    EXPECT_EQ(rowOf(picture, 1, 3), (Bytes{1, 2, 3}));
}

// One mask layout: what goes into the file (header size, compression, depth, masks) and what the
// picture must hold afterwards. An empty expected value stands for the default layout of the
// depth.
struct FieldCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t compression;
    std::uint16_t bits;
    std::vector<std::uint32_t> masks;
    ColorMasks expected;
    BmpPixelFormat format;
};

TEST(BmpDecode, BitFieldMasksAreKeptWhereverTheyAreStored) {
    // Masks equal to the default layout come back empty, so default pictures compare alike however
    // they were stored. At 16 bits, 5-5-5 colour masks give pf15bit, with or without alpha, and
    // other masks, even 4-4-4, give pf16bit. Masks present in a header whose compression is 0 are
    // ignored.
    const FieldCase cases[] = {
        {"5-6-5 after the 40-byte header",
         40,
         3,
         16,
         {0xF800, 0x07E0, 0x001F},
         {0xF800, 0x07E0, 0x001F, 0},
         pf16bit},
        {"5-5-5 is the default layout", 40, 3, 16, {0x7C00, 0x03E0, 0x001F}, {}, pf15bit},
        {"8-8-8 is the default layout", 40, 3, 32, {0xFF0000, 0xFF00, 0xFF}, {}, pf32bit},
        {"alpha bit fields after the 40-byte header",
         40,
         6,
         32,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         pf32bit},
        {"1-5-5-5 with alpha is still 15-bit colour",
         124,
         3,
         16,
         {0x7C00, 0x03E0, 0x001F, 0x8000},
         {0x7C00, 0x03E0, 0x001F, 0x8000},
         pf15bit},
        {"inside a 52-byte header",
         52,
         3,
         16,
         {0x0F00, 0x00F0, 0x000F},
         {0x0F00, 0x00F0, 0x000F, 0},
         pf16bit},
        {"with alpha inside a 124-byte header",
         124,
         3,
         32,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         pf32bit},
        {"ignored when not bit-field compressed",
         124,
         0,
         32,
         {0xF, 0xF0, 0xF00, 0xF000},
         {},
         pf32bit},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe recipe;
        recipe.headerSize = c.headerSize;
        recipe.compression = c.compression;
        recipe.bits = c.bits;
        recipe.width = 1;
        recipe.masks = c.masks;
        // One whole row at either depth: a single 32-bit pixel, or a 16-bit pixel 0x12 0x34
        // followed by two filler bytes.
        recipe.pixels = {0x12, 0x34, 0x56, 0x78};
        const BmpPicture picture = decodeBmp(buildBmp(recipe));
        EXPECT_EQ(picture.masks, c.expected);
        EXPECT_EQ(picture.format, c.format);
        // Compares only the pixel's own bytes, 2 or 4, which must come through unconverted
        // whatever the masks say.
        EXPECT_EQ(rowOf(picture, 0, c.bits / 8),
                  Bytes(recipe.pixels.begin(), recipe.pixels.begin() + c.bits / 8));
    }
}

// Encoded runs, an odd absolute run with its padding byte, end of line, a delta and the
// end of bitmap; the pixels no code writes stay at index 0.
TEST(BmpDecode, Rle8ExpandsEveryKindOfCode) {
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.compression = 1;
    recipe.width = 6;
    recipe.height = 3;
    recipe.palette = test::distinctPalette(8);
    recipe.colorsUsed = 8;
    // Codes are byte pairs. A count of 1 or more repeats the index after it; a count of 0
    // introduces an end of line (0), end of bitmap (1), delta (2) or an absolute run of that many
    // pixels (3 and up). The absolute run of 3 carries one padding byte to stay on a pair
    // boundary. After 7 7 the position is x = 2 in the middle row, so the delta leads to x = 4 in
    // the top row.
    recipe.pixels = {3, 5, 0, 3, 1, 2, 3, 0,  // bottom row: 5 5 5, then 1 2 3 (padded)
                     0, 0,                    // end of line
                     2, 7,                    // middle row: 7 7
                     0, 2, 2, 1,              // delta: 2 right, 1 up
                     2, 4,                    // top row, from x = 4: 4 4
                     0, 1};                   // end of bitmap
    const BmpPicture picture = decodeBmp(buildBmp(recipe));
    EXPECT_EQ(picture.format, pf8bit);
    EXPECT_EQ(rowOf(picture, 0, 6), (Bytes{0, 0, 0, 0, 4, 4}));
    EXPECT_EQ(rowOf(picture, 1, 6), (Bytes{7, 7, 0, 0, 0, 0}));
    EXPECT_EQ(rowOf(picture, 2, 6), (Bytes{5, 5, 5, 1, 2, 3}));
}

TEST(BmpDecode, Rle4ExpandsNibblesAtAnOddWidth) {
    BmpRecipe recipe;
    recipe.bits = 4;
    recipe.compression = 2;
    recipe.width = 5;
    recipe.height = 2;
    recipe.palette = test::distinctPalette(16);
    // An encoded run alternates the two nibbles of its byte, high one first. The absolute run of 3
    // nibbles fills two bytes, with the last low nibble unused; two is already even, so no padding
    // byte follows.
    recipe.pixels = {5, 0x12, 0,    0,     // bottom row: 1 2 1 2 1
                     0, 3,    0x34, 0x50,  // top row: absolute 3 4 5
                     2, 0x67,              // then 6 7
                     0, 1};
    const BmpPicture picture = decodeBmp(buildBmp(recipe));
    EXPECT_EQ(picture.format, pf4bit);
    // Five 4-bit pixels take 3 bytes. The pixels 3 4 5 6 7 pack as 0x34 0x56 0x70, the spare low
    // nibble staying zero.
    EXPECT_EQ(rowOf(picture, 0, 3), (Bytes{0x34, 0x56, 0x70}));
    EXPECT_EQ(rowOf(picture, 1, 3), (Bytes{0x12, 0x12, 0x10}));
}

// A run longer than the rest of its row is cut at the row's end (some RLE4 writers round
// odd widths up); the next row starts after the end-of-line code as usual.
TEST(BmpDecode, RleRunsPastTheRowEndAreCut) {
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.compression = 1;
    recipe.width = 3;
    recipe.height = 2;
    recipe.palette = test::distinctPalette(16);
    // The run of 5 nines keeps 3, and the other 2 do not spill into the next row. The absolute run
    // of 4 also keeps 3, but its fourth byte must still be consumed, or the end-of-bitmap code
    // would be read from the wrong place.
    recipe.pixels = {5, 9, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1};
    const BmpPicture picture = decodeBmp(buildBmp(recipe));
    EXPECT_EQ(rowOf(picture, 1, 3), (Bytes{9, 9, 9}));
    EXPECT_EQ(rowOf(picture, 0, 3), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace greylab::formats
