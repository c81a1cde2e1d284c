// PNM in: every netpbm kind (plain and raw bitmaps, greymaps and pixmaps; PAM grey,
// black-and-white and RGB with or without alpha) at maxval 255, 65535 and others (scaled
// to 0..255 with rounding, alpha laid over white at full precision), comments wherever
// netpbm reads them, several pictures in one stream, through the whole-picture decoder and
// the row reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::bytesOf;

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

// Whole and row by row, the same picture, whose pixels must be `expected`.
void expectDecodes(const Bytes& file, const Bytes& expected, int width, bool grey) {
    const BgrPicture picture = decodeBgrPicture(file);
    EXPECT_EQ(picture.info.format, PictureFormat::Pnm);
    EXPECT_EQ(picture.info.width, width);
    EXPECT_EQ(picture.info.height, int(expected.size() / 3 / std::size_t(width)));
    EXPECT_EQ(picture.info.sourceGrey, grey);
    EXPECT_TRUE(test::samePixels(expected, picture.pixels, width));
    const auto reader = openRowReader(file);
    EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*reader), width));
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
            ASSERT_EQ(expected.size(), std::size_t(width * height * 3));
            expectDecodes(file, expected, width, grey);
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

// The samples as decimal text, a row a line, as netpbm's plain formats hold them.
std::string plainSamples(const std::vector<std::uint16_t>& samples, std::size_t perRow) {
    std::string text;
    for (std::size_t i = 0; i < samples.size(); ++i)
        text += std::to_string(samples[i]) + ((i + 1) % perRow == 0 ? "\n" : " ");
    return text;
}

Bytes pam(int width, int height, int depth, std::uint32_t maxval, const std::string& tupleType,
          const std::vector<std::uint16_t>& samples) {
    const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " +
                               std::to_string(height) + "\nDEPTH " + std::to_string(depth) +
                               "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + tupleType +
                               "\nENDHDR\n";
    Bytes file = bytesOf(header);
    for (std::uint16_t v : samples) {
        if (maxval > 255) file.push_back(std::uint8_t(v >> 8));
        file.push_back(std::uint8_t(v));
    }
    return file;
}

// Plain greymaps and pixmaps hold the same samples as raw ones, as text; PAM holds them
// as raw ones do, under its own header.
TEST(PnmDecode, PlainAndPamKindsReadAsTheRawOnes) {
    for (bool grey : {true, false})
        for (std::uint32_t maxval : {255u, 65535u, 1u, 7u, 1000u}) {
            SCOPED_TRACE(std::string(grey ? "grey" : "colour") + " maxval " +
                         std::to_string(maxval));
            const int width = 6;
            const int height = 4;
            const std::size_t depth = grey ? 1 : 3;
            const auto samples = test::sampleRamp(std::size_t(width * height) * depth, maxval, 3);
            const Bytes expected = expectedPnm(grey, maxval, samples);
            const std::string header = std::string(grey ? "P2" : "P3") + "\n" +
                                       std::to_string(width) + " " + std::to_string(height) + "\n" +
                                       std::to_string(maxval) + "\n";
            expectDecodes(bytesOf(header + plainSamples(samples, std::size_t(width) * depth)),
                          expected, width, grey);
            expectDecodes(
                pam(width, height, int(depth), maxval, grey ? "GRAYSCALE" : "RGB", samples),
                expected, width, grey);
        }
}

// netpbm's bitmaps: 1 is black. The plain kind may run its digits together or spread them
// over lines; the raw kind pads each row to a whole byte.
TEST(PnmDecode, BitmapsHaveBlackAsOne) {
    const Bytes plain = bytesOf("P1\n# a comment\n10 2\n1011000010\n0 1 0 0\n1 1 1 1 1 1\n");
    const Bytes packed = {'P', '4', '\n', '1', '0', ' ', '2', '\n', 0xB0, 0x80, 0x4F, 0xC0};
    Bytes expected;
    for (const char* row : {"1011000010", "0100111111"})
        for (const char* bit = row; *bit != 0; ++bit)
            expected.insert(expected.end(), 3, *bit == '1' ? 0 : 255);
    expectDecodes(plain, expected, 10, true);
    expectDecodes(packed, expected, 10, true);
    // A PAM black-and-white picture has the other sense: 1 is white.
    expectDecodes(pam(3, 1, 1, 1, "BLACKANDWHITE", {1, 0, 1}),
                  {255, 255, 255, 0, 0, 0, 255, 255, 255}, 3, true);
}

// Alpha over white at full precision, rounded once, for any maxval.
TEST(PnmDecode, PamAlphaIsLaidOverWhite) {
    for (std::uint32_t maxval : {255u, 65535u, 1u, 100u, 4095u})
        for (bool grey : {true, false}) {
            SCOPED_TRACE(std::string(grey ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + " maxval " +
                         std::to_string(maxval));
            const int width = 7;
            const int depth = grey ? 2 : 4;
            const auto samples = test::sampleRamp(std::size_t(width * 3 * depth), maxval, 11);
            Bytes expected;
            for (std::size_t p = 0; p < samples.size(); p += std::size_t(depth)) {
                const std::uint16_t a = samples[p + std::size_t(depth) - 1];
                for (int c = grey ? 0 : 2; c >= 0; --c) {
                    const std::uint8_t v =
                        test::overWhiteAt(samples[p + std::size_t(c)], a, maxval);
                    expected.insert(expected.end(), grey ? 3 : 1, v);
                }
            }
            expectDecodes(
                pam(width, 3, depth, maxval, grey ? "GRAYSCALE_ALPHA" : "RGB_ALPHA", samples),
                expected, width, grey);
        }
}

// netpbm takes a comment, from "#" to the end of its line, as that line's end: between any
// two header tokens, as the white space that ends a raw header, and anywhere in a plain
// raster. A PAM header has comment lines.
TEST(PnmDecode, CommentsWhereNetpbmReadsThem) {
    const Bytes raw = bytesOf("P5#magic\n2#width\n1\n#\n255#maxval, then the raster\nAB");
    expectDecodes(raw, {'A', 'A', 'A', 'B', 'B', 'B'}, 2, true);
    const Bytes plain = bytesOf("P2 2 1 99 # header\n# a line\n99#first\n0# last");
    expectDecodes(plain, {255, 255, 255, 0, 0, 0}, 2, true);
    // A comment ends a number: "2#x\n5" is two numbers, 2 and 5, as netpbm reads it.
    const Bytes split = bytesOf("P2 1 1 2#x\n5 1\n");
    EXPECT_THROW(decodeBgrPicture(split), PictureFormatError);  // 5 is above maxval 2
    const Bytes pamComments = bytesOf(
        "P7\n# made by hand\nWIDTH 1\n  # indented\nHEIGHT 1\n\nDEPTH 1\nMAXVAL 255\n"
        "TUPLTYPE GRAY\nTUPLTYPE SCALE\nENDHDR\nZ");
    EXPECT_THROW(decodeBgrPicture(pamComments), PictureFormatError);  // "GRAY SCALE" is no type
    const Bytes joined = bytesOf(
        "P7\n# made by hand\nWIDTH 1\n  # indented\nHEIGHT 1\n\nDEPTH 1\n"
        "MAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nZ");
    expectDecodes(joined, {'Z', 'Z', 'Z'}, 1, true);
}

// A stream of several pictures gives its first.
TEST(PnmDecode, TheFirstOfSeveralPicturesIsTaken) {
    const Bytes stream = bytesOf("P5\n1 1\n255\nAP6\n1 1\n255\nBCDP1 1 1 1\n");
    expectDecodes(stream, {'A', 'A', 'A'}, 1, true);
    const Bytes plain = bytesOf("P2 1 1 255 7\nP2 1 1 255 9\n");
    expectDecodes(plain, {7, 7, 7}, 1, true);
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
