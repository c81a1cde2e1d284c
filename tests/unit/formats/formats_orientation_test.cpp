// One orientation rule for every format that records one: a TIFF's Orientation tag, a PNG's
// eXIf chunk and a WebP's EXIF chunk put the picture upright in each of the eight EXIF
// orientations, as a JPEG's EXIF block does, by the whole-picture decoder and by the row
// readers (streaming what only needs mirroring, holding or spilling what must be turned).
// The expected pixels are the stored ones turned by the standard's definition.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "PictureChecks.h"
#include "TemporaryFile.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::Bytes;
using test::TemporaryFile;

// Sides that differ and are not multiples of a strip, a tile or a band of the spill.
constexpr std::uint32_t kWidth = 29;
constexpr std::uint32_t kHeight = 37;

// The stored picture: RGB noise, as samples and as the blue, green, red rows it decodes to.
std::vector<std::uint16_t> storedSamples() {
    return test::sampleRamp(std::size_t{kWidth} * kHeight * 3, 255, 11);
}

Bytes storedBgr() {
    const std::vector<std::uint16_t> rgb = storedSamples();
    Bytes bgr(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        bgr[i] = std::uint8_t(rgb[i + 2]);
        bgr[i + 1] = std::uint8_t(rgb[i + 1]);
        bgr[i + 2] = std::uint8_t(rgb[i]);
    }
    return bgr;
}

// An EXIF block holding the orientation, as PNG and WebP store it: the TIFF structure alone.
Bytes bareExif(int orientation, bool bigEndian) {
    const Bytes block = test::exifWithOrientation(orientation, bigEndian);
    return {block.begin() + 6, block.end()};
}

Bytes tiffFile(int orientation, std::uint32_t tileSize) {
    test::TiffRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.compression = COMPRESSION_ADOBE_DEFLATE;
    recipe.rowsPerStrip = 4;
    recipe.tileSize = tileSize;
    recipe.orientation = orientation;
    recipe.samples = storedSamples();
    return test::buildTiff(recipe);
}

// The PNG with `chunk` inserted before the chunk of type `before`.
Bytes pngWith(const Bytes& chunk, const char* before) {
    test::PngRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.samples = storedSamples();
    Bytes file = test::buildPng(recipe);
    const std::string text(file.begin(), file.end());
    const auto at = std::ptrdiff_t(text.find(before) - 4);  // the chunk's length comes first
    file.insert(file.begin() + at, chunk.begin(), chunk.end());
    return file;
}

Bytes pngFile(int orientation) {
    return pngWith(test::pngChunk("eXIf", bareExif(orientation, orientation % 2 == 0)), "IDAT");
}

// Lossless, so that the stored pixels come back exactly; the EXIF chunk added by libwebp's
// own container writer.
Bytes webpFile(const Bytes& exif) {
    const std::vector<std::uint16_t> samples = storedSamples();
    const Bytes rgb(samples.begin(), samples.end());
    std::uint8_t* encoded = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGB(rgb.data(), int(kWidth), int(kHeight), int(kWidth) * 3, &encoded);
    const WebPData picture{encoded, size};
    WebPMux* mux = WebPMuxCreate(&picture, 1);
    const WebPData block{exif.data(), exif.size()};
    WebPMuxSetChunk(mux, "EXIF", &block, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    const Bytes file(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return file;
}

// What the row readers may hold of a turned picture (less than the whole), and of a band
// of tile rows: a row of 16-row tiles comes back in bands of 5 rows and 1.
DecodeOptions holdLittle() {
    DecodeOptions options;
    options.maxHeldBytes = 5 * kWidth * 3;
    return options;
}

DecodeOptions tileRowsThroughSpill() {
    DecodeOptions options = holdLittle();
    options.maxBandBytes = 1024;
    return options;
}

struct OrientedCase {
    std::string name;
    std::function<Bytes(int)> file;
    // Whether a regular file's row reader streams the orientation with the usual limits;
    // null where it is left to the whole-picture decoder. Never, for a format without one.
    std::function<bool(int)> streams;
    // The limits under which it gives every orientation by rows, through a spill file where
    // it must turn; no rows at all for a format without a row reader.
    std::function<DecodeOptions()> rowLimits;
};

void PrintTo(const OrientedCase& c, std::ostream* out) { *out << c.name; }

const auto kMirrorsOnly = [](int orientation) { return orientation <= 4; };

class Oriented : public ::testing::TestWithParam<OrientedCase> {};

TEST_P(Oriented, EachOrientationComesOutUprightByBothPaths) {
    const OrientedCase& c = GetParam();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        int width = 0;
        int height = 0;
        const Bytes expected =
            test::orientBgr(storedBgr(), kWidth, kHeight, orientation, width, height);
        const Bytes file = c.file(orientation);

        const BgrPicture whole = decodeBgrPicture(file);
        ASSERT_EQ(whole.info.width, width);
        ASSERT_EQ(whole.info.height, height);
        EXPECT_TRUE(test::samePixels(expected, whole.pixels, width)) << "whole";

        const TemporaryFile stored(file);
        const auto usual = openFileRowReader(stored.fd());
        ASSERT_EQ(usual != nullptr, c.streams(orientation));
        if (usual) {
            EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*usual), width)) << "rows";
        }
        if (!c.rowLimits) continue;
        const auto rows = openFileRowReader(stored.fd(), c.rowLimits());
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->info().width, width);
        EXPECT_EQ(rows->info().height, height);
        EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*rows), width))
            << "rows, a spill file where it turns";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Oriented,
    ::testing::Values(
        OrientedCase{"TiffStrips", [](int o) { return tiffFile(o, 0); }, kMirrorsOnly, holdLittle},
        OrientedCase{"TiffTiles", [](int o) { return tiffFile(o, 16); }, kMirrorsOnly, holdLittle},
        OrientedCase{"TiffTileRowsThroughASpill", [](int o) { return tiffFile(o, 16); },
                     kMirrorsOnly, tileRowsThroughSpill},
        OrientedCase{"Png", pngFile, [](int o) { return o <= 2; }, holdLittle},
        OrientedCase{"Webp", [](int o) { return webpFile(bareExif(o, o > 4)); },
                     [](int) { return false; }, nullptr},
        // Some writers keep JPEG's "Exif\0\0" before the TIFF structure.
        OrientedCase{"WebpExifHeader",
                     [](int o) { return webpFile(test::exifWithOrientation(o, o > 4)); },
                     [](int) { return false; }, nullptr}),
    [](const auto& tested) { return tested.param.name; });

// A PNG's memory or stream reader gives every orientation upright, through a spill file
// where it must turn: it has no whole-picture decoder to leave a picture to.
TEST(OrientedPng, TheMemoryReaderGivesEveryOrientationUpright) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        int width = 0;
        int height = 0;
        const Bytes expected =
            test::orientBgr(storedBgr(), kWidth, kHeight, orientation, width, height);
        const Bytes file = pngFile(orientation);
        const auto reader = openRowReader(file);
        ASSERT_EQ(reader->info().width, width);
        EXPECT_TRUE(test::samePixels(expected, test::readAllRows(*reader), width))
            << "orientation " << orientation;
    }
}

// Only a whole eXIf chunk with a right checksum before the picture data counts, read up to
// its first 64 KiB; one after the data (which a reader streaming rows would meet too late,
// and browsers do not use), a damaged one, and a second one leave the picture as stored or
// as the first says.
TEST(OrientedPng, OnlyAWholeExifChunkBeforeThePictureDataCounts) {
    const Bytes sixChunk = test::pngChunk("eXIf", bareExif(6, false));
    Bytes damaged = sixChunk;
    damaged.back() ^= 0x01;
    const Bytes threeChunk = test::pngChunk("eXIf", bareExif(3, true));
    struct Case {
        const char* name;
        Bytes file;
        int orientation;
    };
    Bytes twoChunks = threeChunk;
    twoChunks.insert(twoChunks.end(), sixChunk.begin(), sixChunk.end());
    Bytes longBlock = bareExif(8, false);  // a thumbnail's worth after the directory
    longBlock.resize(100000, 0x5A);
    const Case cases[] = {
        {"after the data", pngWith(sixChunk, "IEND"), 1},
        {"a wrong checksum", pngWith(damaged, "IDAT"), 1},
        {"two, the first counts", pngWith(twoChunks, "IDAT"), 3},
        {"longer than the part read", pngWith(test::pngChunk("eXIf", longBlock), "IDAT"), 8},
        {"not EXIF", pngWith(test::pngChunk("eXIf", {'I', 'X', 0, 0}), "IDAT"), 1}};
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        const Bytes expected =
            test::orientBgr(storedBgr(), kWidth, kHeight, c.orientation, width, height);
        const BgrPicture whole = decodeBgrPicture(c.file);
        EXPECT_TRUE(test::samePixels(expected, whole.pixels, width)) << c.name;
    }
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PictureFormatError& error) {
        return error.what();
    }
    return "no failure";
}

// The pixel limit is the held picture's: checked, and reported, on the upright size.
TEST(OrientedSize, ThePixelLimitIsCheckedOnTheUprightSize) {
    DecodeOptions small;
    small.maxPixels = 100;
    const std::string limit = " pixels is larger than the limit of 100 pixels";
    EXPECT_EQ(messageOf([&] { decodeBgrPicture(tiffFile(6, 0), small); }),
              "TIFF: picture of 37 x 29" + limit);
    EXPECT_EQ(messageOf([&] { decodeBgrPicture(pngFile(8), small); }),
              "PNG: picture of 37 x 29" + limit);
    EXPECT_EQ(messageOf([&] { decodeBgrPicture(webpFile(bareExif(5, true)), small); }),
              "WebP: picture of 37 x 29" + limit);
    EXPECT_EQ(messageOf([&] { decodeBgrPicture(tiffFile(3, 0), small); }),
              "TIFF: picture of 29 x 37" + limit);
}

}  // namespace
}  // namespace greylab::formats
