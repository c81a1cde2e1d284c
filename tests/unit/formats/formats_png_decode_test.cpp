// PNG in: every colour type and depth, tRNS, Adam7, compared with pixels computed from the
// definitions (support/FormatFixtures.cpp), through the whole-picture decoder and the row
// reader over memory, a FILE* and a pipe.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::PngRecipe;

// One picture to build and decode. recipeFor turns it into a recipe, and both the PNG bytes and
// the expected pixels are computed from that same recipe, so a new kind of picture needs only a
// new row in kCases.
struct PngCase {
    const char* name;
    int colourType;
    int depth;
    bool transparency;
    bool interlaced;
    // Thirteen pixels do not fill whole bytes at the low depths: at depth 1 a row is 13 bits, so
    // its second byte ends in three unused bits.
    std::uint32_t width = 13;
    std::uint32_t height = 7;
};

// No two entries are alike, since 37 is odd and i * 37 + 5 does not repeat within 256 entries. The
// values wrap to a byte: entry 7 is {8, 178, 125}.
std::vector<std::array<std::uint8_t, 3>> paletteOf(std::size_t entries) {
    std::vector<std::array<std::uint8_t, 3>> palette;
    for (std::size_t i = 0; i < entries; ++i)
        palette.push_back(
            {std::uint8_t(i * 37 + 5), std::uint8_t(255 - i * 11), std::uint8_t(i * 91)});
    return palette;
}

// High byte first, as PNG stores the tRNS key: 0x1234 becomes 0x12, 0x34. Grey and RGB keys take
// two bytes a channel at every depth, even for 2-bit samples.
Bytes be16(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t v : values) {
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in PngCase's namespace.
// Without it a failure would show the struct's raw bytes.
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

PngRecipe recipeFor(const PngCase& c) {
    PngRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.depth = c.depth;
    recipe.colourType = c.colourType;
    recipe.interlaced = c.interlaced;
    const std::size_t pixels = std::size_t(c.width) * c.height;
    const std::size_t channels = std::size_t(test::channelsOf(c.colourType));
    // A palette shorter than the depth allows, so that indices use only what it holds.
    const std::uint32_t paletteSize = c.colourType == 3 ? std::min(1u << c.depth, 200u) : 0;
    // For a palette the limit is its last index: depth 8 gives 200 entries and so 199, depth 4
    // gives 16 and so 15. The other colour types use the depth's full range, up to 65535 at depth
    // 16.
    const std::uint32_t maxValue = c.colourType == 3 ? paletteSize - 1 : (1u << c.depth) - 1;
    recipe.samples =
        test::sampleRamp(pixels * channels, maxValue, std::uint32_t(c.depth * 10 + c.colourType));
    if (c.colourType == 3) recipe.palette = paletteOf(paletteSize);
    // For grey and RGB the key is copied from the fourth pixel, so a case with transparency needs
    // at least four pixels.
    if (c.transparency) {
        // The key is a colour the picture holds, so that some pixels turn transparent.
        const std::uint16_t* p = &recipe.samples[3 * channels];
        if (c.colourType == 0) recipe.transparency = be16({p[0]});
        if (c.colourType == 2) recipe.transparency = be16({p[0], p[1], p[2]});
        if (c.colourType == 3) recipe.transparency = {0, 128, 255, 7};  // shorter than the palette
    }
    return recipe;
}

// The names end up in the test names, so they must be unique and hold only letters, digits and
// underscores. The small Adam7 cases leave some passes empty: a 3 x 2 picture has pixels in passes
// 1, 4, 6 and 7 only.
const PngCase kCases[] = {
    {"grey1", 0, 1, false, false},
    {"grey2", 0, 2, false, false},
    {"grey4", 0, 4, false, false},
    {"grey8", 0, 8, false, false},
    {"grey16", 0, 16, false, false},
    {"grey2_trns", 0, 2, true, false},
    {"grey8_trns", 0, 8, true, false},
    {"grey16_trns", 0, 16, true, false},
    {"rgb8", 2, 8, false, false},
    {"rgb16", 2, 16, false, false},
    {"rgb8_trns", 2, 8, true, false},
    {"rgb16_trns", 2, 16, true, false},
    {"palette1", 3, 1, false, false},
    {"palette2", 3, 2, false, false},
    {"palette4", 3, 4, false, false},
    {"palette8", 3, 8, false, false},
    {"palette4_trns", 3, 4, true, false},
    {"palette8_trns", 3, 8, true, false},
    {"grey_alpha8", 4, 8, false, false},
    {"grey_alpha16", 4, 16, false, false},
    {"rgba8", 6, 8, false, false},
    {"rgba16", 6, 16, false, false},
    {"adam7_grey1", 0, 1, false, true},
    {"adam7_palette4", 3, 4, true, true},
    {"adam7_rgb8", 2, 8, false, true},
    {"adam7_rgba16", 6, 16, false, true},
    {"adam7_grey_alpha8", 4, 8, false, true},
    {"adam7_one_pixel", 2, 8, false, true, 1, 1},
    {"adam7_3x2", 0, 8, false, true, 3, 2},
    {"one_column", 6, 8, false, false, 1, 9},
};

class PngDecode : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, WholePictureAndRowsMatchTheDefinitions) {
    const PngRecipe recipe = recipeFor(GetParam());
    const Bytes file = test::buildPng(recipe);
    const Bytes expected = test::expectedPng(recipe);

    const BgrPicture picture = decodeBgrPicture(file);
    EXPECT_EQ(picture.info.format, PictureFormat::Png);
    EXPECT_EQ(picture.info.width, int(recipe.width));
    EXPECT_EQ(picture.info.height, int(recipe.height));
    // A palette picture counts as colour, whatever its entries hold.
    EXPECT_EQ(picture.info.sourceGrey, recipe.colourType == 0 || recipe.colourType == 4);
    EXPECT_TRUE(test::samePixels(expected, picture.pixels, picture.info.width));

    const auto reader = openRowReader(file);
    EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*reader), picture.info.width));
    // The reader has given its last row by now, so one more call must throw. The buffer is still a
    // full row long, three bytes a pixel.
    std::vector<std::uint8_t> extra(std::size_t(recipe.width) * 3);
    EXPECT_THROW(reader->readRow(extra.data()), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngDecode, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The 16-bit narrowing rounds: 0x00FF is 0.97 of a step above 0, and comes out 1.
TEST(PngDecodeRounding, SixteenBitSamplesRoundToNearest) {
    PngRecipe recipe;
    recipe.width = 4;
    recipe.height = 1;
    recipe.depth = 16;
    recipe.colourType = 0;
    recipe.samples = {0x00FF, 0x0080, 0x7FFF, 0x8080};
    const BgrPicture picture = decodeBgrPicture(test::buildPng(recipe));
    // Taking just the high byte would turn the first sample into 0. Adding 128 and then taking the
    // high byte would turn the other three into 1, 128 and 129. Dividing by 257 and rounding gives
    // these values: 0x7FFF is 127.498 and becomes 127.
    const std::uint8_t expected[] = {1, 0, 127, 128};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(picture.pixels[std::size_t(x) * 3], expected[x]) << "x=" << x;
}

PngRecipe streamedRecipe() { return recipeFor({"rgba16", 6, 16, false, false, 300, 40}); }

TEST(PngRowReader, ReadsFromAFileStream) {
    const PngRecipe recipe = streamedRecipe();
    const Bytes file = test::buildPng(recipe);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(file.data(), 1, file.size(), stream);
    // The write left the position at the end of the file, where the reader would find nothing.
    std::rewind(stream);
    const auto reader = openRowReader(stream);
    EXPECT_TRUE(test::samePixels(test::expectedPng(recipe), test::readAllRows(*reader), 300));
    std::fclose(stream);
}

TEST(PngRowReader, ReadsFromAPipeInPieces) {
    const PngRecipe recipe = streamedRecipe();
    const Bytes file = test::buildPng(recipe);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Small writes, so that the reader meets short reads at every turn.
    std::thread writer([&file, out = ends[1]] {
        // The PNG signature alone is 8 bytes, so even that spans two writes.
        for (std::size_t at = 0; at < file.size(); at += 7)
            if (::write(out, file.data() + at, std::min<std::size_t>(7, file.size() - at)) < 0)
                break;
        ::close(out);
    });
    // The writer must already be running, or a read from the empty pipe would wait for ever. A
    // pipe also holds a limited amount, so writing and reading have to go on side by side.
    const auto reader = openRowReaderFd(ends[0]);
    const Bytes rows = test::readAllRows(*reader);
    // Joined before the read end closes, since writing to a pipe that nobody reads raises SIGPIPE,
    // and before file, which the thread uses by reference, goes out of scope.
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(test::samePixels(test::expectedPng(recipe), rows, 300));
}

}  // namespace
}  // namespace greylab::formats
