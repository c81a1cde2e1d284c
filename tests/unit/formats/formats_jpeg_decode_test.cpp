// JPEG in: baseline and progressive, grey and colour, compared with libjpeg's own decode
// through its plain API; the eight EXIF orientations against the standard's definition of
// each; CMYK refused by name.

#include <gtest/gtest.h>

#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::JpegRecipe;

JpegRecipe smoothRecipe(int width, int height, int components, bool progressive) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.components = components;
    recipe.progressive = progressive;
    const auto noise = test::sampleRamp(std::size_t(width * height * components), 40, 7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                const std::size_t i = std::size_t((y * width + x) * components + c);
                recipe.samples.push_back(std::uint8_t((x * 9 + y * 5 + c * 60) % 200 + noise[i]));
            }
    return recipe;
}

struct JpegCase {
    const char* name;
    int components;
    bool progressive;
};

void PrintTo(const JpegCase& c, std::ostream* out) { *out << c.name; }

class JpegDecode : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecode, MatchesThePlainDecode) {
    const JpegCase& c = GetParam();
    // Sizes that are not multiples of the 16-pixel blocks of subsampled colour.
    const Bytes file = test::buildJpeg(smoothRecipe(37, 21, c.components, c.progressive));
    int width = 0;
    int height = 0;
    const Bytes expected = test::plainJpegDecode(file, width, height);

    const BgrPicture picture = decodeBgrPicture(file);
    EXPECT_EQ(picture.info.format, PictureFormat::Jpeg);
    EXPECT_EQ(picture.info.width, width);
    EXPECT_EQ(picture.info.height, height);
    EXPECT_EQ(picture.info.sourceGrey, c.components == 1);
    EXPECT_TRUE(test::samePixels(expected, picture.pixels, width));
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegDecode,
                         ::testing::Values(JpegCase{"baseline_colour", 3, false},
                                           JpegCase{"progressive_colour", 3, true},
                                           JpegCase{"baseline_grey", 1, false},
                                           JpegCase{"progressive_grey", 1, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Every orientation in both EXIF byte orders, on a picture whose sides differ so that a
// wrong turn cannot pass for a right one.
TEST(JpegOrientation, EachExifOrientationComesOutUpright) {
    for (bool bigEndian : {false, true})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) +
                         (bigEndian ? " MM" : " II"));
            JpegRecipe recipe = smoothRecipe(19, 10, 3, orientation % 2 == 0);
            recipe.app1 = test::exifWithOrientation(orientation, bigEndian);
            const Bytes file = test::buildJpeg(recipe);
            int width = 0;
            int height = 0;
            const Bytes stored = test::plainJpegDecode(file, width, height);
            int uprightWidth = 0;
            int uprightHeight = 0;
            const Bytes expected =
                test::orientBgr(stored, width, height, orientation, uprightWidth, uprightHeight);

            const BgrPicture picture = decodeBgrPicture(file);
            ASSERT_EQ(picture.info.width, uprightWidth);
            ASSERT_EQ(picture.info.height, uprightHeight);
            EXPECT_TRUE(test::samePixels(expected, picture.pixels, uprightWidth));
        }
}

// Values outside 1 to 8 and APP1 segments that are not EXIF leave the picture as stored.
TEST(JpegOrientation, MeaninglessOrientationsAreIgnored) {
    Bytes notExif = {'h', 't', 't', 'p', ':', '/', '/'};
    Bytes cut = test::exifWithOrientation(6, false);
    cut.resize(16);  // the entry is missing
    for (const Bytes& app1 :
         {test::exifWithOrientation(0, false), test::exifWithOrientation(9, true), notExif, cut}) {
        JpegRecipe recipe = smoothRecipe(19, 10, 3, false);
        recipe.app1 = app1;
        const Bytes file = test::buildJpeg(recipe);
        int width = 0;
        int height = 0;
        const Bytes expected = test::plainJpegDecode(file, width, height);
        const BgrPicture picture = decodeBgrPicture(file);
        EXPECT_EQ(picture.info.width, 19);
        EXPECT_TRUE(test::samePixels(expected, picture.pixels, width));
    }
}

TEST(JpegDecodeRefusal, CmykIsRefusedByName) {
    const Bytes file = test::buildJpeg(smoothRecipe(8, 8, 4, false));
    try {
        decodeBgrPicture(file);
        FAIL() << "a CMYK file decoded";
    } catch (const PictureFormatError& e) {
        EXPECT_STREQ(e.what(), "JPEG: CMYK pictures are not supported");
    }
}

}  // namespace
}  // namespace greylab::formats
