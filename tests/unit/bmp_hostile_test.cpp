// Damaged and hostile BMP files, through formats' BMP codec: each must fail with a clear
// text of kind Invalid (or decode, where the file is merely unusual), never crash, hang or
// allocate what the file cannot justify.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/support/BmpBuilder.h"
#include "tests/unit/support/BmpOutcome.h"

namespace greylab {
namespace {

using test::BmpRecipe;
using test::buildBmp;
using Bytes = std::vector<std::uint8_t>;

// Start of the failures that name a detail. The signature failure has the same words without the
// colon, so it does not match this prefix.
const std::string kInvalid = "Bitmap image is not valid: ";

// A valid 2 x 2 24-bit file.
BmpRecipe plain24() {
    BmpRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    // Each row is 6 bytes of pixels and 2 of filler, so the file is 54 + 16 = 70 bytes. The cuts
    // and offsets in the cases below are measured against that.
    recipe.pixels = test::paddedRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}});
    return recipe;
}

// A valid 2 x 2 8-bit file with a 4-entry colour table.
BmpRecipe paletted8() {
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.width = 2;
    recipe.height = 2;
    recipe.colorsUsed = 4;
    recipe.palette = test::distinctPalette(4);
    // The four pixels use all four entries, so a table shortened by one already leaves an index
    // without a colour. The second row listed is the top one.
    recipe.pixels = test::paddedRows({{0, 1}, {2, 3}});
    return recipe;
}

// A valid 4 x 2 16-bit 5-6-5 file, masks after the 40-byte header.
BmpRecipe fields16() {
    BmpRecipe recipe;
    recipe.bits = 16;
    recipe.compression = 3;
    recipe.width = 4;
    recipe.height = 2;
    recipe.masks = {0xF800, 0x07E0, 0x001F};
    // 4 x 2 pixels of 2 bytes, in rows of 8 that need no filler. The content does not matter,
    // since no colour table limits the values.
    recipe.pixels.assign(16, 0x5A);
    return recipe;
}

// A valid 4 x 2 RLE8 file: one run a row and the end of bitmap.
BmpRecipe rle8(Bytes data = {4, 1, 0, 0, 4, 2, 0, 1}) {
    // Callers pass a stream of their own to replace the default. Passing {} means an empty stream,
    // not the default one.
    BmpRecipe recipe;
    recipe.bits = 8;
    recipe.compression = 1;
    recipe.width = 4;
    recipe.height = 2;
    recipe.colorsUsed = 4;
    recipe.palette = test::distinctPalette(4);
    recipe.pixels = std::move(data);
    return recipe;
}

// Works on its own copy of the recipe, so a case can damage one field while the valid recipe stays
// intact for the next. The change is made before the file is built, whereas cut() damages the
// finished bytes.
template <class Change>
Bytes with(BmpRecipe recipe, Change change) {
    change(recipe);
    return buildBmp(recipe);
}

// The length must not exceed the file's size, as the range is not checked.
Bytes cut(const Bytes& file, std::size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

// One damaged or merely unusual file with the exact outcome expected of it.
struct HostileCase {
    const char* name;
    Bytes file;
    std::string outcome;  // "decodes" or the failure's text
};

// Builds the table of cases from the valid recipes, mostly with one thing changed, so that the
// expected text can name that very damage. Where a change leads to several faults, the text also
// pins which check comes first. RLE streams may lack the end-of-bitmap code only once the top row
// has been completed; a full row below it is not enough.
std::vector<HostileCase> hostileCases() {
    const Bytes base24 = buildBmp(plain24());
    const Bytes base8 = buildBmp(paletted8());
    const Bytes base16 = buildBmp(fields16());
    // 70 bytes, kept in 32 bits because it also serves as a pixel offset below. An offset of
    // exactly 70 is not past the end but leaves no pixels, so it fails with another text than 71.
    const std::uint32_t size24 = static_cast<std::uint32_t>(base24.size());
    const std::string past24 =
        " is past the end of the file (" + std::to_string(size24) + " bytes)";
    return {
        // Truncation at every part of the file.
        {"cut inside the file header", cut(base24, 10), "ReadError: Stream read error"},
        {"nothing but the file header", cut(base24, 14),
         kInvalid + "the file ends inside the information header"},
        {"cut inside the information header", cut(base24, 30),
         kInvalid + "the file ends inside the information header"},
        {"cut inside a long information header",
         cut(with(plain24(), [](BmpRecipe& s) { s.headerSize = 124; }), 100),
         kInvalid + "the file ends inside the information header"},
        {"cut inside the bit-field masks", cut(base16, 60),
         kInvalid + "the file ends inside the bit-field masks"},
        {"cut inside the colour table", cut(base8, 60),
         kInvalid + "the file ends inside the colour table"},
        {"cut inside the pixels", cut(base24, base24.size() - 5),
         kInvalid + "the pixel data end before the last row"},
        {"cut inside the last row's filler", cut(base24, base24.size() - 2), "decodes"},

        // File size and pixel offset.
        {"file size 0", with(plain24(), [](BmpRecipe& s) { s.fileSize = 0; }), "decodes"},
        {"file size 4 GiB", with(plain24(), [](BmpRecipe& s) { s.fileSize = 0xFFFFFFFF; }),
         "decodes"},
        {"pixel offset 0", with(plain24(), [](BmpRecipe& s) { s.pixelOffset = 0; }),
         kInvalid + "the pixel data offset 0 points into the headers"},
        {"pixel offset inside the information header",
         with(plain24(), [](BmpRecipe& s) { s.pixelOffset = 30; }),
         kInvalid + "the pixel data offset 30 points into the headers"},
        {"pixel offset inside the bit-field masks",
         with(fields16(), [](BmpRecipe& s) { s.pixelOffset = 60; }),
         kInvalid + "the pixel data offset 60 points into the headers"},
        {"bit fields whose masks were left out",
         with(fields16(),
              [](BmpRecipe& s) {
                  // Compression still says bit fields, so 12 bytes of masks are expected after the
                  // header. They would end at 54 + 12 = 66, and an offset of 54 therefore points
                  // into them.
                  s.masks.clear();
                  s.pixelOffset = 54;
              }),
         kInvalid + "the pixel data offset 54 points into the headers"},
        {"pixel offset past the end",
         with(plain24(), [&](BmpRecipe& s) { s.pixelOffset = size24 + 1; }),
         kInvalid + "the pixel data offset " + std::to_string(size24 + 1) + past24},
        {"pixel offset 0xFFFFFFFF",
         with(plain24(), [](BmpRecipe& s) { s.pixelOffset = 0xFFFFFFFF; }),
         kInvalid + "the pixel data offset 4294967295" + past24},
        {"pixel offset at the very end",
         with(plain24(), [&](BmpRecipe& s) { s.pixelOffset = size24; }),
         kInvalid + "the pixel data end before the last row"},

        // Information header size.
        {"header size 0", with(plain24(), [](BmpRecipe& s) { s.headerSize = 0; }),
         kInvalid + "the information header size 0 is none of 12, 40, 52, 56, 64, 108 and 124"},
        {"header size 16", with(plain24(), [](BmpRecipe& s) { s.headerSize = 16; }),
         kInvalid + "the information header size 16 is none of 12, 40, 52, 56, 64, 108 and 124"},
        {"header size 0xFFFFFFFF", with(plain24(), [](BmpRecipe& s) { s.headerSize = 0xFFFFFFFF; }),
         kInvalid +
             "the information header size 4294967295 is none of 12, 40, 52, 56, 64, 108 and 124"},

        // Sizes.
        {"width 0", with(plain24(), [](BmpRecipe& s) { s.width = 0; }),
         kInvalid + "the width 0 is not positive"},
        {"width -2", with(plain24(), [](BmpRecipe& s) { s.width = -2; }),
         kInvalid + "the width -2 is not positive"},
        {"height 0", with(plain24(), [](BmpRecipe& s) { s.height = 0; }),
         kInvalid + "the height is 0"},
        {"core height 0",
         with(plain24(),
              [](BmpRecipe& s) {
                  // The core form has its own 16-bit size fields, so a zero height has to be
                  // caught there too.
                  s.headerSize = 12;
                  s.height = 0;
              }),
         kInvalid + "the height is 0"},
        {"height INT32_MIN",
         with(plain24(), [](BmpRecipe& s) { s.height = std::numeric_limits<std::int32_t>::min(); }),
         kInvalid + "the height -2147483648 is out of range"},
        {"width x height overflows 64 bits in bytes",
         with(plain24(),
              [](BmpRecipe& s) {
                  // The pixel count, just under 2^62, still fits 64 bits, but at 4 bytes a pixel
                  // it passes the signed 64-bit range. The expected text is about the pixel count,
                  // so the limit has to apply before a byte size is relied on.
                  s.width = s.height = 0x7FFFFFFF;
                  s.bits = 32;
              }),
         kInvalid +
             "2147483647 x 2147483647 pixels are more than the 268435456 this program reads"},
        {"width x height wraps to 0 in 32 bits",
         with(plain24(), [](BmpRecipe& s) { s.width = s.height = 65536; }),
         kInvalid + "65536 x 65536 pixels are more than the 268435456 this program reads"},
        {"top-down, too many pixels",
         with(plain24(),
              [](BmpRecipe& s) {
                  // 400,000,000 pixels are above the limit of 2^28 = 268,435,456. The text gives
                  // the height without its sign, so the check works on the size, not on the stored
                  // number.
                  s.width = 20000;
                  s.height = -20000;
              }),
         kInvalid + "20000 x 20000 pixels are more than the 268435456 this program reads"},
        {"core header at its largest",
         with(plain24(),
              [](BmpRecipe& s) {
                  // 65535 is the largest value the 16-bit fields hold, so the core form also needs
                  // the pixel limit.
                  s.headerSize = 12;
                  s.width = s.height = 65535;
              }),
         kInvalid + "65535 x 65535 pixels are more than the 268435456 this program reads"},
        {"a row of 1 GiB in a tiny file",
         with(plain24(),
              [](BmpRecipe& s) {
                  // Exactly 2^28 pixels, which the limit still admits. The row would take 2^30
                  // bytes, so the file must be refused for its missing pixel data instead.
                  s.width = 1 << 28;
                  s.height = 1;
                  s.bits = 32;
              }),
         kInvalid + "the pixel data end before the last row"},
        {"16384 x 16384 at 32 bits in a tiny file",
         with(plain24(),
              [](BmpRecipe& s) {
                  // Again exactly 2^28 pixels, this time spread over many rows, and again it is
                  // the length of the file that refuses it.
                  s.width = s.height = 16384;
                  s.bits = 32;
              }),
         kInvalid + "the pixel data end before the last row"},

        // Planes, depth, compression.
        {"0 planes", with(plain24(), [](BmpRecipe& s) { s.planes = 0; }),
         kInvalid + "the plane count is 0, not 1"},
        {"3 planes", with(plain24(), [](BmpRecipe& s) { s.planes = 3; }),
         kInvalid + "the plane count is 3, not 1"},
        {"0 bits", with(plain24(), [](BmpRecipe& s) { s.bits = 0; }),
         kInvalid + "0 bits per pixel is not a depth this program reads (1, 4, 8, 16, 24, 32)"},
        {"2 bits", with(plain24(), [](BmpRecipe& s) { s.bits = 2; }),
         kInvalid + "2 bits per pixel is not a depth this program reads (1, 4, 8, 16, 24, 32)"},
        {"64 bits", with(plain24(), [](BmpRecipe& s) { s.bits = 64; }),
         kInvalid + "64 bits per pixel is not a depth this program reads (1, 4, 8, 16, 24, 32)"},
        {"RLE8 at 4 bits", with(rle8(), [](BmpRecipe& s) { s.bits = 4; }),
         kInvalid + "RLE8 compression needs 8 bits per pixel, not 4"},
        {"RLE4 at 8 bits", with(rle8(), [](BmpRecipe& s) { s.compression = 2; }),
         kInvalid + "RLE4 compression needs 4 bits per pixel, not 8"},
        {"bit fields at 24 bits", with(fields16(), [](BmpRecipe& s) { s.bits = 24; }),
         kInvalid + "bit-field compression needs 16 or 32 bits per pixel, not 24"},
        {"bit fields at 8 bits", with(paletted8(), [](BmpRecipe& s) { s.compression = 3; }),
         kInvalid + "bit-field compression needs 16 or 32 bits per pixel, not 8"},
        {"RLE stored top-down", with(rle8(), [](BmpRecipe& s) { s.height = -2; }),
         kInvalid + "RLE-compressed pixels cannot be stored top-down"},
        {"JPEG in a BMP", with(plain24(), [](BmpRecipe& s) { s.compression = 4; }),
         kInvalid + "JPEG-compressed pixels are not supported"},
        {"PNG in a BMP", with(plain24(), [](BmpRecipe& s) { s.compression = 5; }),
         kInvalid + "PNG-compressed pixels are not supported"},
        {"compression 11 (CMYK)", with(plain24(), [](BmpRecipe& s) { s.compression = 11; }),
         kInvalid + "unknown compression method 11"},
        {"OS/2 Huffman",
         with(plain24(),
              [](BmpRecipe& s) {
                  // Under the 64-byte header, compression 3 means Huffman coding and not bit
                  // fields, so the header size has to be known before the number is interpreted.
                  s.headerSize = 64;
                  s.compression = 3;
                  s.bits = 1;
              }),
         kInvalid + "OS/2 Huffman compression is not supported"},
        {"OS/2 RLE24",
         with(plain24(),
              [](BmpRecipe& s) {
                  // The same number is JPEG under the 40-byte header; here it has to be reported
                  // as RLE24.
                  s.headerSize = 64;
                  s.compression = 4;
              }),
         kInvalid + "OS/2 RLE24 compression is not supported"},
        {"OS/2 with compression 6",
         with(plain24(),
              [](BmpRecipe& s) {
                  // 6 means bit fields with alpha under the 40-byte header but has no meaning
                  // under this one.
                  s.headerSize = 64;
                  s.compression = 6;
              }),
         kInvalid + "unknown compression method 6"},

        // The image size field means nothing.
        {"image size 0xFFFFFFFF", with(plain24(), [](BmpRecipe& s) { s.imageSize = 0xFFFFFFFF; }),
         "decodes"},
        {"image size 1", with(plain24(), [](BmpRecipe& s) { s.imageSize = 1; }), "decodes"},

        // Colour table.
        {"257 colours at 8 bits", with(paletted8(), [](BmpRecipe& s) { s.colorsUsed = 257; }),
         kInvalid + "the colour table declares 257 entries, more than the 256 that 8 bits per "
                    "pixel allow"},
        {"3 colours at 1 bit",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // One bit allows 2 entries, so 3 is the smallest count refused. The text also
                  // changes to the singular, "1 bit per pixel allows".
                  s.bits = 1;
                  s.colorsUsed = 3;
              }),
         kInvalid +
             "the colour table declares 3 entries, more than the 2 that 1 bit per pixel allows"},
        {"fewer entries stored than declared, pixels start after them",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // Only 4 of the 8 declared entries lie before the pixels. The table is taken as
                  // those 4, and since no pixel goes past index 3 the file is good.
                  s.colorsUsed = 8;
                  s.palette.resize(4);
              }),
         "decodes"},
        {"fewer entries stored than declared, a pixel uses a missing one",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // A count of 0 declares all 256 entries, of which 3 are stored. The pixel with
                  // index 3 is the right one in the second stored row, which is the top, hence (1,
                  // 0).
                  s.colorsUsed = 0;
                  s.palette.resize(3);
              }),
         kInvalid + "pixel (1, 0) uses colour index 3, past the 3-entry colour table"},
        {"no colour table at all", with(paletted8(), [](BmpRecipe& s) { s.palette.clear(); }),
         kInvalid + "the colour table has no entries"},
        {"pixel index past the declared colours",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // 200 is in the second stored row, so it is reported as row 0: positions in the
                  // texts are those of the picture, not of the file.
                  s.pixels = test::paddedRows({{0, 1}, {200, 3}});
              }),
         kInvalid + "pixel (0, 0) uses colour index 200, past the 4-entry colour table"},
        {"1-bit pixel past a 1-entry table",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // Pixels run from the highest bit down. 0x40 is 01000000, so pixel 1 of the top
                  // row has index 1, and a table of one entry has only index 0.
                  s.bits = 1;
                  s.colorsUsed = 1;
                  s.palette.resize(1);
                  s.pixels = test::paddedRows({{0x00}, {0x40}});
              }),
         kInvalid + "pixel (1, 0) uses colour index 1, past the 1-entry colour table"},
        {"1-bit unused bits past the width are not pixels",
         with(paletted8(),
              [](BmpRecipe& s) {
                  // 0x3F is 00111111: both pixels are 0 and the six set bits lie past the width of
                  // 2. Checking whole bytes instead of pixels would wrongly refuse this file.
                  s.bits = 1;
                  s.colorsUsed = 1;
                  s.palette.resize(1);
                  s.pixels = test::paddedRows({{0x3F}, {0x3F}});
              }),
         "decodes"},
        {"RLE8 pixel past the colour table", buildBmp(rle8({4, 9, 0, 1})),
         kInvalid + "pixel (0, 1) uses colour index 9, past the 4-entry colour table"},

        // Bit-field masks.
        {"red mask zero",
         with(fields16(),
              [](BmpRecipe& s) {
                  // Only red is damaged; green and blue keep their valid 5-6-5 values.
                  s.masks = {0, 0x07E0, 0x001F};
              }),
         kInvalid + "the red mask is zero"},
        {"all masks zero",
         with(fields16(),
              [](BmpRecipe& s) {
                  // The masks are checked in the order red, green, blue, so the first zero one is
                  // named.
                  s.masks = {0, 0, 0};
              }),
         kInvalid + "the red mask is zero"},
        {"overlapping masks",
         with(fields16(),
              [](BmpRecipe& s) {
                  // Green is one bit too wide: 0xF800 and 0x0FE0 share the bit 0x0800.
                  s.masks = {0xF800, 0x0FE0, 0x001F};
              }),
         kInvalid + "the red and green masks overlap"},
        {"alpha overlapping blue",
         with(fields16(),
              [](BmpRecipe& s) {
                  // The 124-byte header has room for a fourth mask, and 0x80 lies within blue's
                  // 0xFF. At 32 bits the 16 pixel bytes are also too few for 4 x 2 pixels, so the
                  // expected text shows that the masks are checked before the length of the pixel
                  // data.
                  s.headerSize = 124;
                  s.bits = 32;
                  s.masks = {0xFF0000, 0xFF00, 0xFF, 0x80};
              }),
         kInvalid + "the blue and alpha masks overlap"},
        {"mask not contiguous",
         with(fields16(),
              [](BmpRecipe& s) {
                  // 0x15 is 10101 in binary: inside blue's range and free of overlap, but with
                  // gaps.
                  s.masks = {0xF800, 0x07E0, 0x0015};
              }),
         kInvalid + "the blue mask 0x00000015 is not one contiguous run of bits"},
        {"mask wider than the depth",
         with(fields16(),
              [](BmpRecipe& s) {
                  // The mask occupies bits 16 to 20, all above the 16 bits that a pixel has.
                  s.masks = {0x1F0000, 0x07E0, 0x001F};
              }),
         kInvalid + "the red mask 0x001F0000 is wider than 16 bits per pixel"},
        {"32-bit masks may use the top bit",
         with(fields16(),
              [](BmpRecipe& s) {
                  // Red takes bits 31 to 21, green 20 to 10 and blue 9 to 0. The three fill all 32
                  // bits without overlapping, so the width check must not reject bit 31.
                  s.bits = 32;
                  s.masks = {0xFFE00000, 0x1FFC00, 0x3FF};
                  // 4 x 2 pixels now take 4 bytes each, so the recipe's 16 bytes have to become
                  // 32.
                  s.pixels.assign(32, 0);
              }),
         "decodes"},

        // RLE streams.
        {"RLE8 without the end-of-bitmap code after a whole row",
         buildBmp(rle8({4, 1, 0, 0, 4, 2, 0, 0})), "decodes"},
        {"RLE8 stopping inside a row", buildBmp(rle8({4, 1, 0, 0, 2, 2})),
         kInvalid + "the RLE data end before the end-of-bitmap code"},
        {"RLE8 with no data at all", buildBmp(rle8({})),
         kInvalid + "the RLE data end before the end-of-bitmap code"},
        {"RLE8 stopping inside a code", buildBmp(rle8({4, 1, 0, 0, 4})),
         kInvalid + "the RLE data end inside a code"},
        {"RLE8 stopping inside an absolute run", buildBmp(rle8({0, 4, 1, 2})),
         kInvalid + "the RLE data end inside an absolute run"},
        {"RLE8 stopping inside a delta", buildBmp(rle8({0, 2, 1})),
         kInvalid + "the RLE data end inside a delta"},
        {"RLE8 delta past the right edge", buildBmp(rle8({2, 1, 0, 2, 3, 0, 0, 1})),
         kInvalid + "an RLE delta moves past the picture"},
        {"RLE8 delta past the top row", buildBmp(rle8({0, 2, 0, 3, 0, 1})),
         kInvalid + "an RLE delta moves past the picture"},
        {"RLE8 delta to just past the top row ends the picture", buildBmp(rle8({0, 2, 0, 2})),
         "decodes"},
        {"RLE8 encoded runs past the row end", buildBmp(rle8({255, 1, 0, 0, 255, 2, 0, 1})),
         "decodes"},
        {"RLE8 absolute run past the row end", buildBmp(rle8({0, 6, 1, 2, 3, 1, 2, 3, 0, 0, 0, 1})),
         "decodes"},
        {"RLE8 ending with a full last row", buildBmp(rle8({0, 0, 4, 1})), "decodes"},
        {"RLE8 ending with an absolute run that lacks its padding",
         buildBmp(rle8({0, 0, 1, 1, 0, 3, 1, 2, 3})), "decodes"},
        {"RLE8 ending with a full row below the last", buildBmp(rle8({4, 1})),
         kInvalid + "the RLE data end before the end-of-bitmap code"},
        {"RLE8 data continuing past the top row", buildBmp(rle8({0, 0, 0, 0, 4, 3, 4, 3, 0, 0, 4})),
         "decodes"},
        {"RLE4 stopping inside an absolute run",
         with(rle8({0, 5, 0x12, 0x31}),
              [](BmpRecipe& s) {
                  // Five nibbles need 3 bytes and only 2 are there. Counted as RLE8 the run would
                  // need 5 bytes, so the recipe must be switched to 4 bits and compression 2
                  // together.
                  s.bits = 4;
                  s.compression = 2;
              }),
         kInvalid + "the RLE data end inside an absolute run"},
        {"RLE4 nibble past the colour table",
         with(rle8({3, 0x15, 0, 1}),
              [](BmpRecipe& s) {
                  // The run of 3 alternates 1, 5, 1, so pixel 1 is the first with an index past
                  // the 4 entries. It lies in the first row decoded, the bottom one, which is row
                  // 1 of 2.
                  s.bits = 4;
                  s.compression = 2;
              }),
         kInvalid + "pixel (1, 1) uses colour index 5, past the 4-entry colour table"},
        {"RLE picture of 2^28 pixels ended at once",
         with(rle8({0, 1}), [](BmpRecipe& s) { s.width = s.height = 16384; }), "decodes"},
    };
}

// Runs through all the cases even after a mismatch, and each failure message carries the name of
// its case. An outcome without a kind in front is of kind Invalid; the read error shows its kind.
TEST(BmpHostile, EachDamageGetsItsOwnText) {
    for (const HostileCase& c : hostileCases())
        EXPECT_EQ(test::decodeOutcome(c.file), c.outcome) << c.name;
}

// Cutting a valid file anywhere either fails cleanly with the texts of a short file or
// (inside the last row's filler, or after an RLE end of line) still decodes.
TEST(BmpHostile, EveryPrefixOfAValidFileFailsCleanly) {
    const Bytes valid[] = {buildBmp(plain24()),
                           buildBmp(paletted8()),
                           buildBmp(fields16()),
                           buildBmp(rle8()),
                           with(paletted8(),
                                [](BmpRecipe& s) {
                                    // The core form cannot store a colour count, so the one set by
                                    // the recipe is taken back to 0.
                                    s.headerSize = 12;
                                    s.colorsUsed = 0;
                                }),
                           with(plain24(), [](BmpRecipe& s) { s.headerSize = 124; })};
    for (const Bytes& file : valid) {
        // The whole file has to decode first, or failures of its prefixes would prove nothing
        // about the cuts.
        ASSERT_EQ(test::decodeOutcome(file), "decodes");
        // Starts at 1, since zero bytes count as an empty picture and not as a damaged file, and
        // stops one byte short of the whole.
        for (std::size_t length = 1; length < file.size(); ++length) {
            const std::string outcome = test::decodeOutcome(cut(file, length));
            // Accepts any of the detailed texts rather than a fixed one for each length. Searching
            // backwards from position 0 can match only at the very start, so this is a test for
            // the prefix.
            const bool clean = outcome == "decodes" || outcome == "ReadError: Stream read error" ||
                               outcome.rfind(kInvalid, 0) == 0;
            EXPECT_TRUE(clean) << length << " of " << file.size() << " bytes: " << outcome;
            // Below the 14 bytes of the file header the looser check is not enough: each such
            // length must be a read error, whatever the bytes hold.
            if (length < 14) {
                EXPECT_EQ(outcome, "ReadError: Stream read error");
            }
        }
    }
}

}  // namespace
}  // namespace greylab
