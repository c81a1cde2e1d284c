// Pictures out: each format written and read back (by our decoders and, where it is
// installed, by ImageMagick as an outside reader), grey files for grey pictures, JPEG
// within its quality's tolerance, the same bytes on every run, the sink's failures passed
// through unchanged, and the refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureFormatError.h"

namespace greylab::formats {
namespace {

using test::Bytes;

// A gradient (a triangle wave, no hard edges) with `noise` levels of noise on top: pure
// noise at 255, hard on the lossless coders; nearly smooth at a few levels, where JPEG's
// tolerance means something.
BgrPicture scene(int width, int height, bool grey, std::uint32_t noise = 255) {
    BgrPicture picture;
    picture.info = {PictureFormat::Unknown, width, height, false};
    // Three samples are drawn for each pixel even for a grey scene, which then uses only the first
    // of each three.
    const auto random = test::sampleRamp(std::size_t(width * height * 3), noise, 3);
    for (std::size_t i = 0; i < random.size(); ++i) {
        // Pixels are three interleaved bytes without row padding: i = 7 is pixel 2, channel 1.
        const std::size_t pixel = i / 3;
        const std::size_t x = pixel % std::size_t(width);
        const std::size_t y = pixel / std::size_t(width);
        // A grey scene takes channel 0 for all three bytes, and the same random sample below, so
        // the three come out equal.
        const std::size_t channel = grey ? 0 : i % 3;
        const std::size_t wave = (x * 5 + y * 3 + channel * 70) % 512;
        // Folds the 0 to 511 sawtooth into a triangle: 255 and 256 both give 255, and 511 gives 0,
        // so the wrap-around leaves no jump.
        const std::size_t smooth = wave < 256 ? wave : 511 - wave;
        // The gradient is scaled down to leave room for the noise, so the sum stays within a byte
        // while a sample is at most `noise`: with 12, a peak of 255 becomes 243, and 243 + 12 =
        // 255. With 255 the gradient vanishes and only noise is left.
        picture.pixels.push_back(
            std::uint8_t(smooth * (255 - noise) / 255 + random[grey ? pixel * 3 : i]));
    }
    return picture;
}

Bytes encoded(const BgrPicture& picture, PictureFormat format, const EncodeOptions& options = {}) {
    Bytes out;
    // The sink is given no offsets, so the file is the pieces joined in the order of the calls.
    encodePicture(picture, format, options, [&out](const std::uint8_t* bytes, std::size_t size) {
        out.insert(out.end(), bytes, bytes + size);
    });
    return out;
}

struct LosslessCase {
    PictureFormat format;
    bool grey;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LosslessCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LosslessCase& c, std::ostream* out) {
    *out << formatName(c.format) << (c.grey ? " grey" : " colour");
}

class LosslessRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessRoundTrip, ReadsBackTheSamePixelsInTheRightKind) {
    const LosslessCase& c = GetParam();
    // A row of 53 pixels is 159 bytes, not a multiple of two or four, so a row padded on one side
    // only would show as shifted pixels.
    const BgrPicture picture = scene(53, 29, c.grey);
    EncodeOptions options;
    options.grey = c.grey;
    const Bytes file = encoded(picture, c.format, options);
    EXPECT_EQ(detectFormat(file), c.format);
    const BgrPicture back = decodeBgrPicture(file);
    EXPECT_EQ(back.info.width, 53);
    EXPECT_EQ(back.info.height, 29);
    // The grey kind must survive in the file itself, while the decoded pixels are still three
    // bytes each and are compared with the whole input.
    EXPECT_EQ(back.info.sourceGrey, c.grey);
    EXPECT_TRUE(test::samePixels(picture.pixels, back.pixels, 53));
    // Encoding again from the same input shows up anything that varies between runs, such as a
    // time stamp or unset padding.
    EXPECT_EQ(encoded(picture, c.format, options), file) << "a second run wrote other bytes";
}

// JPEG is absent because its pixels do not come back exactly; it has tolerance tests further down.
// The WebP case relies on the default options giving a lossless file.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessRoundTrip,
                         ::testing::Values(LosslessCase{PictureFormat::Png, false},
                                           LosslessCase{PictureFormat::Png, true},
                                           LosslessCase{PictureFormat::Tiff, false},
                                           LosslessCase{PictureFormat::Tiff, true},
                                           LosslessCase{PictureFormat::Pnm, false},
                                           LosslessCase{PictureFormat::Pnm, true},
                                           LosslessCase{PictureFormat::Webp, false}));

// A second decoder keeps a mistake shared by our encoder and our decoder from cancelling out.
TEST(EncodedTiff, ReadsTheSameThroughLibtiffsOwnInterface) {
    for (bool grey : {false, true}) {
        const BgrPicture picture = scene(40, 300, grey);  // several strips
        EncodeOptions options;
        options.grey = grey;
        EXPECT_TRUE(test::samePixels(
            picture.pixels, test::plainTiffDecode(encoded(picture, PictureFormat::Tiff, options)),
            40));
    }
}

// ImageMagick reads PNG with libpng and TIFF with its own use of libtiff: an outside check
// that the files are what other programs expect.
// Written in place, a TIFF has the bytes it has when assembled in memory, for strips of
// either kind; a picture whose samples reach 4 GiB is begun as BigTIFF (only its header
// is looked at: the encoder writes it at once).
TEST(EncodedTiff, WrittenInPlaceIsTheSameFileAndBigTiffWhenLarge) {
    for (const bool grey : {false, true}) {
        const BgrPicture picture = scene(301, 77, grey);
        EncodeOptions options;
        options.grey = grey;
        // Declared before the encoder, whose callback refers to it, so that it outlives the
        // encoder.
        Bytes placed;
        const auto encoder = makeTiffFileEncoder(
            picture.info.width, picture.info.height, options,
            [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                // Grows only when a piece ends beyond what is there, so a piece placed at an
                // earlier offset overwrites and never shortens: 100 bytes at offset 8 need a size
                // of 108.
                if (placed.size() < offset + bytes.size()) placed.resize(offset + bytes.size());
                std::copy(bytes.begin(), bytes.end(), placed.begin() + std::ptrdiff_t(offset));
            });
        for (int y = 0; y < picture.info.height; ++y) encoder->writeRow(picture.row(y));
        // The comparison has to wait for this call, as the file is complete only after it.
        encoder->finish();
        EXPECT_EQ(placed, encoded(picture, PictureFormat::Tiff, options)) << "grey " << grey;
    }
    struct Size {
        int side;
        bool grey;
        int version;  // 42 classic, 43 BigTIFF
    };
    // The sizes sit either side of 4 GiB, 4294967296 bytes. In colour, 37000 x 37000 x 3 is
    // 4107000000, and 37838 is the first square side to pass the limit, with 4295142732. In grey,
    // 65000 a side gives 4225000000, and 65536 a side gives exactly 4 GiB, which must already be
    // BigTIFF.
    for (const Size& size : {Size{37000, false, 42}, Size{37838, false, 43}, Size{65000, true, 42},
                             Size{65536, true, 43}}) {
        Bytes header;
        EncodeOptions options;
        options.grey = size.grey;
        const auto encoder =
            makeTiffFileEncoder(size.side, size.side, options,
                                [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                                    // Keeps only what is written at the start of the file. No row
                                    // is ever passed in, so these large sizes need no pixel memory
                                    // here.
                                    if (offset == 0) header.assign(bytes.begin(), bytes.end());
                                });
        ASSERT_GE(header.size(), 4u);
        // A TIFF starts with two bytes of byte order and then a 16-bit version, so byte 2 holds 42
        // or 43 only in a little-endian file.
        EXPECT_EQ(header[2], size.version) << size.side << (size.grey ? " grey" : " colour");
    }
}

TEST(EncodedFiles, ReadTheSameInImageMagick) {
    // The shell returns a non-zero status when there is no such command, and the test is then
    // skipped rather than failed.
    if (std::system("convert -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("greylab-formats-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Tiff})
        for (bool grey : {false, true}) {
            SCOPED_TRACE(std::string(formatName(format)) + (grey ? " grey" : " colour"));
            const BgrPicture picture = scene(31, 17, grey);
            EncodeOptions options;
            options.grey = grey;
            const Bytes file = encoded(picture, format, options);
            // The name has no extension, so ImageMagick has to recognise the format from the
            // content.
            const auto written = folder / "picture";
            const auto converted = folder / "picture.ppm";
            // The stream is a temporary, destroyed at the end of this statement: the file is
            // flushed and closed before the command below reads it.
            std::ofstream(written, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            const std::string command =
                "convert '" + written.string() + "' -depth 8 ppm:'" + converted.string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            std::ifstream in(converted, std::ios::binary);
            // The extra parentheses around the first argument keep this from being parsed as a
            // function declaration.
            const Bytes ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(test::samePixels(picture.pixels, decodeBgrPicture(ppm).pixels, 31));
        }
    std::filesystem::remove_all(folder);
}

// Mean and largest error of a JPEG written at a quality and read back, on a smooth scene.
TEST(EncodedJpeg, ComesBackWithinTheQualitysTolerance) {
    struct Case {
        int quality;
        bool grey;
        double meanError;
        int maxError;
    };
    // The limits are in levels out of 255, taken over single bytes rather than pixels. At quality
    // 92 colour is allowed more error than grey, 20 against 12 at worst.
    for (const Case& c :
         {Case{92, false, 4.0, 20}, Case{92, true, 2.5, 12}, Case{100, true, 0.2, 2},
          Case{40, false, 6.0, 32}, Case{1, true, 20.0, 80}}) {
        SCOPED_TRACE("quality " + std::to_string(c.quality) + (c.grey ? " grey" : " colour"));
        const BgrPicture picture = scene(64, 48, c.grey, 12);
        EncodeOptions options;
        options.grey = c.grey;
        options.jpegQuality = c.quality;
        const Bytes file = encoded(picture, PictureFormat::Jpeg, options);
        const BgrPicture back = decodeBgrPicture(file);
        EXPECT_EQ(back.info.sourceGrey, c.grey);
        // Must stop the test on a mismatch, since the loop below indexes both pictures with one
        // counter.
        ASSERT_EQ(back.pixels.size(), picture.pixels.size());
        double total = 0;
        int largest = 0;
        for (std::size_t i = 0; i < back.pixels.size(); ++i) {
            const int error = std::abs(int(back.pixels[i]) - int(picture.pixels[i]));
            total += error;
            largest = std::max(largest, error);
        }
        // The picture has 64 x 48 x 3 = 9216 bytes, so a mean limit of 4.0 allows a total error of
        // 36864.
        EXPECT_LE(total / double(back.pixels.size()), c.meanError);
        EXPECT_LE(largest, c.maxError);
        EXPECT_EQ(encoded(picture, PictureFormat::Jpeg, options), file)
            << "a second run wrote other bytes";
    }
}

TEST(EncodedJpeg, DefaultQualityIs92AndLowerQualityIsSmaller) {
    const BgrPicture picture = scene(64, 48, false, 40);
    EncodeOptions q92;
    q92.jpegQuality = 92;
    EncodeOptions q50;
    q50.jpegQuality = 50;
    // Comparing whole files pins the default: another default quality would change the
    // quantisation tables and so the bytes.
    EXPECT_EQ(encoded(picture, PictureFormat::Jpeg), encoded(picture, PictureFormat::Jpeg, q92));
    EXPECT_LT(encoded(picture, PictureFormat::Jpeg, q50).size(),
              encoded(picture, PictureFormat::Jpeg, q92).size());
}

// A sink that fails (a full disk) stops the encoding with its own exception, whichever
// library is in between.
TEST(Encoders, PassTheSinksFailureThrough) {
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Tiff,
                                 PictureFormat::Pnm, PictureFormat::Webp, PictureFormat::Heif}) {
        SCOPED_TRACE(formatName(format));
        const BgrPicture picture = scene(300, 200, false);
        try {
            // Throws on its first call, so every format has to hand over at least one piece for
            // the failure to appear.
            encodePicture(picture, format, {}, [](const std::uint8_t*, std::size_t) {
                throw std::runtime_error("disk full");
            });
            FAIL() << "the sink's failure was lost";
        } catch (const std::runtime_error& e) {
            // The text tells the sink's own exception from another runtime_error raised on the
            // way; an exception of an unrelated type would escape the catch and fail the test.
            EXPECT_STREQ(e.what(), "disk full");
        }
    }
}

TEST(Encoders, RefuseMisuseAndWhatTheFormatCannotHold) {
    const ByteSink ignore = [](const std::uint8_t*, std::size_t) {};
    // Gives the text of the refusal. The encoder is dropped without a row being written, so the
    // refusal has to come from makeEncoder itself.
    const auto message = [&](PictureFormat format, int width, int height,
                             EncodeOptions options = {}) {
        try {
            makeEncoder(format, width, height, options, ignore);
        } catch (const PictureFormatError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EncodeOptions quality0;
    // 0 and 101 are the nearest values outside the accepted range. The one jpegQuality field is
    // checked for WebP and HEIF as well.
    quality0.jpegQuality = 0;
    EncodeOptions quality101;
    quality101.jpegQuality = 101;
    EXPECT_EQ(
        message(PictureFormat::Jpeg, 70000, 10),
        "JPEG: a picture of 70000 x 10 pixels is larger than the format's 65500 pixels a side");
    EXPECT_EQ(message(PictureFormat::Jpeg, 8, 8, quality0), "JPEG: quality 0 is outside 1 to 100");
    EXPECT_EQ(message(PictureFormat::Jpeg, 8, 8, quality101),
              "JPEG: quality 101 is outside 1 to 100");
    EXPECT_EQ(message(PictureFormat::Png, 0, 5), "PNG: cannot write a picture of 0 x 5 pixels");
    EXPECT_EQ(message(PictureFormat::Bmp, 5, 5),
              "BMP: written by greylab's BMP codec, not by the format library");
    EXPECT_EQ(message(PictureFormat::Webp, 8, 8, quality0), "WebP: quality 0 is outside 1 to 100");
    EXPECT_EQ(message(PictureFormat::Heif, 8, 8, quality101),
              "HEIF: quality 101 is outside 1 to 100");
    EXPECT_EQ(
        message(PictureFormat::Webp, 20000, 10),
        "WebP: a picture of 20000 x 10 pixels is larger than the format's 16383 pixels a side");
    for (PictureFormat readOnly : {PictureFormat::Gif, PictureFormat::Jxl})
        EXPECT_EQ(message(readOnly, 5, 5), std::string(formatName(readOnly)) +
                                               ": read but not written by greylab; choose "
                                               "another format to write");

    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Jpeg, PictureFormat::Tiff,
                                 PictureFormat::Pnm, PictureFormat::Webp, PictureFormat::Heif}) {
        SCOPED_TRACE(formatName(format));
        // One row of two BGR pixels, 2 x 3 bytes, which fits both encoders below.
        const Bytes row(6, 0);
        // Two rows are promised and one is written, so finishing must fail. Wrong call order is a
        // logic_error, unlike the PictureFormatError for input that a format cannot take.
        auto early = makeEncoder(format, 2, 2, {}, ignore);
        early->writeRow(row.data());
        EXPECT_THROW(early->finish(), std::logic_error);
        auto full = makeEncoder(format, 2, 1, {}, ignore);
        full->writeRow(row.data());
        EXPECT_THROW(full->writeRow(row.data()), std::logic_error);
        // The refused extra row must leave the encoder usable: this finish has to succeed, and
        // only the second one is refused.
        full->finish();
        EXPECT_THROW(full->finish(), std::logic_error);
    }
}

TEST(GreyCheck, FindsASingleColouredPixelAnywhere) {
    BgrPicture picture = scene(17, 9, true);
    EXPECT_TRUE(isGreyPicture(picture));
    // Of the 17 x 9 x 3 = 459 bytes, these are the first, byte 49 (the middle byte of the first
    // row's last pixel) and byte 458, the very last.
    for (std::size_t at : {std::size_t{0}, std::size_t{3 * 16 + 1}, picture.pixels.size() - 1}) {
        BgrPicture coloured = picture;
        // Flipping the lowest bit changes one byte by a single level, the smallest departure from
        // grey; the fresh copy keeps it the only one.
        coloured.pixels[at] ^= 1;
        EXPECT_FALSE(isGreyPicture(coloured)) << "byte " << at;
    }
}

}  // namespace
}  // namespace greylab::formats
