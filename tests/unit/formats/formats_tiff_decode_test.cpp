// TIFF in: grey, palette and RGB at their depths, alpha (plain and premultiplied), strips
// and tiles, interleaved and separate planes, and the usual compressions, compared with
// pixels computed from the definitions. JPEG-in-TIFF is lossy: compared with libtiff's own
// decode through its RGBA interface, and with its source within a tolerance.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::TiffRecipe;

// One row of the exact-match table. The defaulted fields describe uncompressed strips with
// interleaved samples until a row overrides them. In extraSample, -1 means that no ExtraSamples
// tag is written, whereas 0 is a real value, EXTRASAMPLE_UNSPECIFIED. A tileSize of 0 means
// strips.
struct TiffCase {
    const char* name;
    int photometric;
    int bits;
    int samplesPerPixel;
    int extraSample = -1;
    int compression = COMPRESSION_NONE;
    std::uint32_t tileSize = 0;
    bool separatePlanes = false;
    bool eightBitMap = false;
};

// GoogleTest finds this by argument-dependent lookup, so a failing parameter shows as its name
// instead of a dump of the struct's bytes.
void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

// Turns a table row into a full recipe. At 37 by 21 pixels the storage units do not fit evenly:
// one-bit rows take 5 bytes with 3 bits of padding, strips of 4 rows end in a one-row strip, and
// 16-pixel tiles make a 3 by 2 grid that reaches past both edges.
TiffRecipe recipeFor(const TiffCase& c) {
    TiffRecipe recipe;
    recipe.width = 37;
    recipe.height = 21;
    recipe.photometric = c.photometric;
    recipe.bits = c.bits;
    recipe.samplesPerPixel = c.samplesPerPixel;
    recipe.extraSample = c.extraSample;
    recipe.compression = c.compression;
    recipe.tileSize = c.tileSize;
    recipe.separatePlanes = c.separatePlanes;
    recipe.rowsPerStrip = 4;
    const std::uint32_t maxValue = (1u << c.bits) - 1;
    const std::size_t pixels = std::size_t(recipe.width) * recipe.height;
    const std::size_t spp = std::size_t(c.samplesPerPixel);
    // The seed depends on depth and photometric only, so rgb8, rgb8_lzw and rgb8_tiles all get
    // seed 8 + 3 * 2 = 14 and hold identical samples; they differ just in how the file stores
    // them.
    recipe.samples =
        test::sampleRamp(pixels * spp, maxValue, std::uint32_t(c.bits + 3 * c.photometric));
    // The remainder by alpha + 1 maps a colour into 0..alpha: with alpha 100, colour 250 becomes
    // 250 % 101 = 48. Alpha 0 gives a divisor of 1 and so colour 0, and the 32-bit addition keeps
    // 65535 + 1 from wrapping to 0.
    if (c.extraSample == EXTRASAMPLE_ASSOCALPHA)  // premultiplied: no colour above its alpha
        for (std::size_t p = 0; p < pixels; ++p)
            for (std::size_t s = 0; s + 1 < spp; ++s)
                recipe.samples[p * spp + s] =
                    std::uint16_t(recipe.samples[p * spp + s] %
                                  (std::uint32_t(recipe.samples[p * spp + spp - 1]) + 1));
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        const std::size_t entries = std::size_t{1} << c.bits;
        // sampleRamp puts the maximum in its second value, so a 16-bit map holds 65535 for
        // certain. expectedTiff relies on that: it takes a map with no value above 255 as an
        // eight-bit one.
        const auto map = test::sampleRamp(3 * entries, c.eightBitMap ? 255 : 65535, 99);
        recipe.colourMap.assign(map.begin(), map.end());
    }
    return recipe;
}

// Trailing fields are positional, so a row that sets a late one must spell out those before it, as
// palette8_eight_bit_map does. In rgb8_unspecified_extra the fourth sample is not alpha, and the
// expected pixels ignore it.
const TiffCase kExact[] = {
    {"grey1", PHOTOMETRIC_MINISBLACK, 1, 1},
    {"grey2", PHOTOMETRIC_MINISBLACK, 2, 1},
    {"grey4", PHOTOMETRIC_MINISBLACK, 4, 1},
    {"grey8", PHOTOMETRIC_MINISBLACK, 8, 1},
    {"grey16", PHOTOMETRIC_MINISBLACK, 16, 1},
    {"white_is_zero1", PHOTOMETRIC_MINISWHITE, 1, 1},
    {"white_is_zero8", PHOTOMETRIC_MINISWHITE, 8, 1},
    {"white_is_zero16", PHOTOMETRIC_MINISWHITE, 16, 1},
    {"grey_alpha8", PHOTOMETRIC_MINISBLACK, 8, 2, EXTRASAMPLE_UNASSALPHA},
    {"grey_alpha16", PHOTOMETRIC_MINISBLACK, 16, 2, EXTRASAMPLE_UNASSALPHA},
    {"palette1", PHOTOMETRIC_PALETTE, 1, 1},
    {"palette4", PHOTOMETRIC_PALETTE, 4, 1},
    {"palette8", PHOTOMETRIC_PALETTE, 8, 1},
    {"palette8_eight_bit_map", PHOTOMETRIC_PALETTE, 8, 1, -1, COMPRESSION_NONE, 0, false, true},
    {"rgb8", PHOTOMETRIC_RGB, 8, 3},
    {"rgb16", PHOTOMETRIC_RGB, 16, 3},
    {"rgba8", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA},
    {"rgba16", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA},
    {"rgba8_premultiplied", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA},
    {"rgba16_premultiplied", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_ASSOCALPHA},
    {"rgb8_unspecified_extra", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNSPECIFIED},
    {"rgb8_lzw", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_LZW},
    {"rgb8_deflate", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_ADOBE_DEFLATE},
    {"grey16_deflate", PHOTOMETRIC_MINISBLACK, 16, 1, -1, COMPRESSION_ADOBE_DEFLATE},
    {"rgb8_packbits", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_PACKBITS},
    {"grey1_tiles", PHOTOMETRIC_MINISBLACK, 1, 1, -1, COMPRESSION_NONE, 16},
    {"palette4_tiles_lzw", PHOTOMETRIC_PALETTE, 4, 1, -1, COMPRESSION_LZW, 16},
    {"rgb8_tiles", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_NONE, 16},
    {"rgba16_tiles_deflate", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_UNASSALPHA,
     COMPRESSION_ADOBE_DEFLATE, 32},
    {"rgb8_planes", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_NONE, 0, true},
    {"rgba8_planes_lzw", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_LZW, 0, true},
    {"rgb16_tiled_planes", PHOTOMETRIC_RGB, 16, 3, -1, COMPRESSION_NONE, 16, true},
};

class TiffDecode : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffDecode, MatchesTheDefinitions) {
    const TiffRecipe recipe = recipeFor(GetParam());
    const BgrPicture picture = decodeBgrPicture(test::buildTiff(recipe));
    EXPECT_EQ(picture.info.format, PictureFormat::Tiff);
    EXPECT_EQ(picture.info.width, int(recipe.width));
    EXPECT_EQ(picture.info.height, int(recipe.height));
    // MINISWHITE is 0 and MINISBLACK is 1, so the comparison holds for the grey kinds, with or
    // without alpha, and is false for RGB (2) and palette (3).
    EXPECT_EQ(picture.info.sourceGrey, recipe.photometric <= PHOTOMETRIC_MINISBLACK);
    EXPECT_TRUE(test::samePixels(test::expectedTiff(recipe), picture.pixels, picture.info.width));
}

// The names become part of the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, TiffDecode, ::testing::ValuesIn(kExact),
                         [](const auto& param) { return std::string(param.param.name); });

// Smooth content, so that quality 95 stays within a few levels of the source.
TiffRecipe smoothJpegRecipe(int photometric, int samplesPerPixel, std::uint32_t tileSize) {
    TiffRecipe recipe;
    recipe.width = 40;
    recipe.height = 24;
    recipe.photometric = photometric;
    recipe.samplesPerPixel = samplesPerPixel;
    recipe.compression = COMPRESSION_JPEG;
    recipe.tileSize = tileSize;
    recipe.rowsPerStrip = 16;  // JPEG strips hold whole 16-row blocks
    for (std::uint32_t y = 0; y < recipe.height; ++y)
        for (std::uint32_t x = 0; x < recipe.width; ++x)
            for (int c = 0; c < samplesPerPixel; ++c)
                recipe.samples.push_back(std::uint16_t(20 + x * 2 + y * 2 + std::uint32_t(c) * 30));
    return recipe;
}

TEST(TiffDecodeJpeg, JpegCompressedPicturesComeCloseToTheirSource) {
    if (!TIFFIsCODECConfigured(COMPRESSION_JPEG)) GTEST_SKIP() << "libtiff has no JPEG codec";
    for (const TiffRecipe& recipe :
         {smoothJpegRecipe(PHOTOMETRIC_RGB, 3, 0), smoothJpegRecipe(PHOTOMETRIC_YCBCR, 3, 0),
          smoothJpegRecipe(PHOTOMETRIC_YCBCR, 3, 16),
          smoothJpegRecipe(PHOTOMETRIC_MINISBLACK, 1, 0)}) {
        SCOPED_TRACE("photometric " + std::to_string(recipe.photometric) + " tile " +
                     std::to_string(recipe.tileSize));
        const Bytes file = test::buildTiff(recipe);
        const BgrPicture picture = decodeBgrPicture(file);
        // The YCbCr recipes also hold RGB samples, since the writer lets libjpeg convert them, so
        // expectedTiff can serve as the source for every recipe here. That comparison gets a
        // tolerance of 12; the one with libtiff's own decode passes none.
        EXPECT_TRUE(
            test::samePixels(test::plainTiffDecode(file), picture.pixels, picture.info.width));
        // Chroma subsampling costs most at the right and bottom edges.
        EXPECT_TRUE(
            test::samePixels(test::expectedTiff(recipe), picture.pixels, picture.info.width, 12));
    }
}

}  // namespace
}  // namespace greylab::formats
