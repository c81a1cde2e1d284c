// PNM in: greymaps and pixmaps at maxval 255, 65535 and others (scaled to 0..255 with
// rounding), header comments and spacing, through the whole-picture decoder and the row
// reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::Bytes;

// Round half up of v * 255 / maxval, the scaling's definition.
std::uint8_t scaled(std::uint32_t v, std::uint32_t maxval) {
    return std::uint8_t((2 * v * 255 + maxval) / (2 * maxval));
}

Bytes expectedPnm(bool grey, std::uint32_t maxval, const std::vector<std::uint16_t>& samples) {
    Bytes out;
    const std::size_t step = grey ? 1 : 3;
    for (std::size_t i = 0; i < samples.size(); i += step)
        for (int c = 2; c >= 0; --c)
            out.push_back(scaled(samples[i + (grey ? 0 : std::size_t(c))], maxval));
    return out;
}

TEST(PnmDecode, EveryMaxvalScalesToBytes) {
    for (bool grey : {true, false})
        for (std::uint32_t maxval : {255u, 65535u, 1u, 15u, 1000u, 256u}) {
            SCOPED_TRACE(std::string(grey ? "P5" : "P6") + " maxval " + std::to_string(maxval));
            const int width = 11;
            const int height = 5;
            const auto samples =
                test::sampleRamp(std::size_t(width * height * (grey ? 1 : 3)), maxval, maxval);
            const Bytes file = test::buildPnm(grey, width, height, int(maxval), samples);
            const Bytes expected = expectedPnm(grey, maxval, samples);

            const BgrPicture picture = decodeBgrPicture(file);
            EXPECT_EQ(picture.info.format, PictureFormat::Pnm);
            EXPECT_EQ(picture.info.width, width);
            EXPECT_EQ(picture.info.height, height);
            EXPECT_EQ(picture.info.sourceGrey, grey);
            EXPECT_TRUE(test::samePixels(expected, picture.pixels, width));
            const auto reader = openRowReader(file);
            EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*reader), width));
        }
}

// 65535 narrows by the same rule as 16-bit PNG and TIFF samples.
TEST(PnmDecode, SixteenBitSamplesRoundToNearest) {
    const Bytes file = test::buildPnm(true, 4, 1, 65535, {0x00FF, 0x0080, 0x7FFF, 0x8080});
    const BgrPicture picture = decodeBgrPicture(file);
    const std::uint8_t expected[] = {1, 0, 127, 128};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(picture.pixels[std::size_t(x) * 3], expected[x]) << "x=" << x;
}

TEST(PnmDecode, HeaderSpacingAndCommentsAreSkipped) {
    const std::string header = "P6 #a comment right after the magic\n\t2\r\n#another\n#\n 1 255\n";
    Bytes file(header.begin(), header.end());
    for (int v : {10, 20, 30, 40, 50, 60}) file.push_back(std::uint8_t(v));
    const BgrPicture picture = decodeBgrPicture(file);
    EXPECT_EQ(picture.pixels, (Bytes{30, 20, 10, 60, 50, 40}));
}

// The byte after maxval's single white space is a sample even when it looks like space.
TEST(PnmDecode, FirstSampleMayLookLikeWhiteSpace) {
    const std::string text = "P5\n2 1\n255\n\n ";
    const BgrPicture picture = decodeBgrPicture(Bytes(text.begin(), text.end()));
    EXPECT_EQ(picture.pixels, (Bytes{'\n', '\n', '\n', ' ', ' ', ' '}));
}

TEST(PnmRowReader, ReadsFromAFileStream) {
    const auto samples = test::sampleRamp(3 * 40 * 30, 255, 5);
    Bytes file = test::buildPnm(false, 40, 30, 255, samples);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(file.data(), 1, file.size(), stream);
    std::rewind(stream);
    const auto reader = openRowReader(stream);
    EXPECT_TRUE(test::samePixels(expectedPnm(false, 255, samples), test::readAllRows(*reader), 40));
    std::fclose(stream);
}

}  // namespace
}  // namespace greylab::formats
