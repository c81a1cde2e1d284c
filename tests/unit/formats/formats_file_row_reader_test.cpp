// Rows read from a regular file by positioned reads, a block at a time: every format the
// reader takes gives exactly the pixels and the failures of the whole-picture decode of the
// same bytes, whatever the descriptor's position; a file whose rows do not come in order is
// left to the whole-picture decode.

#include <gtest/gtest.h>
#include <malloc.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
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

test::PngRecipe pngRecipe(std::uint32_t width, std::uint32_t height, bool interlaced) {
    test::PngRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.interlaced = interlaced;
    recipe.samples = test::sampleRamp(std::size_t(width) * height * 3, 255, width + height);
    return recipe;
}

test::JpegRecipe jpegRecipe(int width, int height, bool progressive) {
    test::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.progressive = progressive;
    recipe.samples.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < recipe.samples.size(); ++i)
        recipe.samples[i] = std::uint8_t((i * 7 + i / 97) % 256);
    return recipe;
}

test::TiffRecipe tiffRecipe(int bits, int samplesPerPixel, std::uint32_t tileSize, bool bigTiff,
                            bool separatePlanes) {
    test::TiffRecipe recipe;
    recipe.width = 70;
    recipe.height = 45;
    recipe.bits = bits;
    recipe.samplesPerPixel = samplesPerPixel;
    recipe.photometric = samplesPerPixel >= 3 ? 2 : 1;
    recipe.extraSample = samplesPerPixel == 4 || samplesPerPixel == 2 ? 2 : -1;
    recipe.compression = 8;
    recipe.tileSize = tileSize;
    recipe.rowsPerStrip = 4;
    recipe.bigTiff = bigTiff;
    recipe.separatePlanes = separatePlanes;
    recipe.samples = test::sampleRamp(std::size_t(70) * 45 * std::size_t(samplesPerPixel),
                                      (1u << bits) - 1, std::uint32_t(bits + samplesPerPixel));
    return recipe;
}

struct FileCase {
    std::string name;
    std::function<Bytes()> file;
};

class FileRowReader : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileRowReader, GivesTheWholeDecodesPixels) {
    const Bytes file = GetParam().file();
    const BgrPicture whole = decodeBgrPicture(file);
    const TemporaryFile stored(file);
    const auto reader = openFileRowReader(stored.fd());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->info().format, whole.info.format);
    EXPECT_EQ(reader->info().sourceGrey, whole.info.sourceGrey);
    EXPECT_TRUE(test::samePixels(whole.pixels, test::readAllRows(*reader), whole.info.width));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FileRowReader,
    ::testing::Values(
        FileCase{"Png", [] { return test::buildPng(pngRecipe(41, 17, false)); }},
        FileCase{"InterlacedPng", [] { return test::buildPng(pngRecipe(41, 17, true)); }},
        FileCase{"Pnm",
                 [] {
                     return test::buildPnm(false, 23, 9, 1000,
                                           test::sampleRamp(23 * 9 * 3, 1000, 5));
                 }},
        // Larger than one block of the file, so that the compressed bytes come in pieces.
        FileCase{"BaselineJpeg", [] { return test::buildJpeg(jpegRecipe(600, 520, false)); }},
        FileCase{"ProgressiveJpeg", [] { return test::buildJpeg(jpegRecipe(300, 260, true)); }},
        FileCase{"TiffStrips", [] { return test::buildTiff(tiffRecipe(8, 3, 0, false, false)); }},
        FileCase{"TiffTiles", [] { return test::buildTiff(tiffRecipe(8, 3, 32, false, false)); }},
        FileCase{"BigTiffTiles", [] { return test::buildTiff(tiffRecipe(8, 1, 16, true, false)); }},
        FileCase{"BigTiffStrips",
                 [] { return test::buildTiff(tiffRecipe(16, 4, 0, true, false)); }},
        FileCase{"TiffPlanesInTiles",
                 [] { return test::buildTiff(tiffRecipe(16, 3, 32, false, true)); }},
        FileCase{"TiffGreyAlphaPlanes",
                 [] { return test::buildTiff(tiffRecipe(8, 2, 0, false, true)); }}),
    [](const auto& tested) { return tested.param.name; });

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PictureFormatError& error) {
        return error.what();
    }
    return "no failure";
}

// Interlaced pictures beyond what a reader may hold are assembled in a temporary file: one
// too narrow for some passes to hold a pixel, and pictures of every sample kind.
TEST(FileRowReader, AssemblesAnInterlacedPngOnDisk) {
    DecodeOptions holdLittle;
    holdLittle.maxHeldBytes = 64;
    std::vector<test::PngRecipe> recipes = {pngRecipe(3, 37, true), pngRecipe(1, 9, true),
                                            pngRecipe(61, 29, true)};
    for (const auto& [colourType, depth] : {std::pair{0, 1}, {0, 16}, {4, 8}, {6, 16}, {3, 4}}) {
        test::PngRecipe recipe;
        recipe.width = 19;
        recipe.height = 23;
        recipe.depth = depth;
        recipe.colourType = colourType;
        recipe.interlaced = true;
        recipe.samples = test::sampleRamp(std::size_t(19 * 23 * test::channelsOf(colourType)),
                                          (1u << depth) - 1, std::uint32_t(colourType));
        if (colourType == 3)
            for (std::uint32_t i = 0; i < 16; ++i)
                recipe.palette.push_back({std::uint8_t(i * 16), std::uint8_t(255 - i), 7});
        recipes.push_back(recipe);
    }
    for (const test::PngRecipe& recipe : recipes) {
        const TemporaryFile stored(test::buildPng(recipe));
        const auto reader = openFileRowReader(stored.fd(), holdLittle);
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(test::samePixels(test::expectedPng(recipe), test::readAllRows(*reader),
                                     int(recipe.width)))
            << recipe.width << " x " << recipe.height << ", colour type " << recipe.colourType
            << ", depth " << recipe.depth;
    }
}

TEST(FileRowReader, FailsAsTheWholeDecodeOnATruncatedJpeg) {
    Bytes file = test::buildJpeg(jpegRecipe(600, 520, false));
    // Cut past the first block the reader takes, so that the end is met by a later read.
    ASSERT_GT(file.size(), std::size_t{3} << 16);
    file.resize(file.size() * 2 / 3);
    const TemporaryFile stored(file);
    const std::string message = messageOf([&] {
        const auto reader = openFileRowReader(stored.fd());
        ASSERT_NE(reader, nullptr);
        test::readAllRows(*reader);
    });
    EXPECT_EQ(message, "JPEG: file is truncated");
    EXPECT_EQ(message, messageOf([&] { decodeBgrPicture(file); }));
}

// What a reader holds of a wide row of tiles when it may hold little: bands of three of the
// test picture's rows, so that a row of 32-row tiles comes back in ten bands and a part.
DecodeOptions tileRowsThroughSpill() {
    DecodeOptions options;
    options.maxBandBytes = 1024;
    options.maxHeldBytes = 3 * 70 * 3;
    return options;
}

TEST(FileRowReader, FailsAsTheWholeDecodeOnATruncatedTiff) {
    for (const std::uint32_t tileSize : {0u, 32u}) {
        Bytes file = test::buildTiff(tiffRecipe(8, 3, tileSize, false, false));
        // Every strip and tile lies before the directory, which the writer puts last: a
        // damaged block of pixels in the middle, and the file's end kept.
        for (std::size_t at = file.size() / 3; at < file.size() / 2; ++at) file[at] ^= 0x5A;
        const TemporaryFile stored(file);
        const std::string whole = messageOf([&] { decodeBgrPicture(file); });
        EXPECT_NE(whole, "no failure");
        const auto readAll = [&](const DecodeOptions& options) {
            return messageOf([&] {
                const auto reader = openFileRowReader(stored.fd(), options);
                ASSERT_NE(reader, nullptr);
                test::readAllRows(*reader);
            });
        };
        EXPECT_EQ(readAll({}), whole) << "tile size " << tileSize;
        if (tileSize > 0) {
            EXPECT_EQ(readAll(tileRowsThroughSpill()), whole) << "through a spill";
        }
    }
}

// Sets the value of a SHORT or LONG tag in the first directory of a little-endian
// classic TIFF.
void setTiffTag(Bytes& file, std::uint16_t tag, std::uint32_t value) {
    const auto read = [&file](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | file.at(at + std::size_t(i));
        return v;
    };
    const std::size_t directory = read(4, 4);
    for (std::size_t entry = directory + 2; entry < directory + 2 + 12 * read(directory, 2);
         entry += 12) {
        if (read(entry, 2) != tag) continue;
        const int bytes = read(entry + 2, 2) == 3 ? 2 : 4;
        for (int i = 0; i < bytes; ++i)
            file.at(entry + 8 + std::size_t(i)) = std::uint8_t(value >> 8 * i);
        return;
    }
    throw std::runtime_error("no such tag");
}

// A fax strip that ends early with its end-of-block mark is taken as whole by the codec,
// which writes only the rows before the mark: the rest must come out the same on every
// read and in both readers (white, here), not as whatever the memory held before. Fresh
// blocks are filled with a different byte for each read (the sanitizer build fills them
// itself).
TEST(FileRowReader, RowsAFaxStripLeavesAreTheSameOnEveryRead) {
    test::TiffRecipe recipe;
    recipe.width = 64;
    recipe.height = 1;
    recipe.bits = 1;
    recipe.samplesPerPixel = 1;
    recipe.photometric = 0;
    recipe.compression = 4;
    recipe.rowsPerStrip = 16;
    for (std::uint32_t x = 0; x < recipe.width; ++x) recipe.samples.push_back(x / 3 % 2);
    Bytes file = test::buildTiff(recipe);
    setTiffTag(file, TIFFTAG_IMAGELENGTH, 16);
    setTiffTag(file, TIFFTAG_ROWSPERSTRIP, 16);
    const TemporaryFile stored(file);

    std::vector<std::uint8_t> first;
    for (const int fill : {0x11, 0xEE}) {
        mallopt(M_PERTURB, fill);
        const BgrPicture whole = decodeBgrPicture(file);
        const auto reader = openFileRowReader(stored.fd(), {});
        ASSERT_NE(reader, nullptr);
        const std::vector<std::uint8_t> rows = test::readAllRows(*reader);
        mallopt(M_PERTURB, 0);
        ASSERT_EQ(whole.info.height, 16);
        EXPECT_TRUE(test::samePixels(whole.pixels, rows, 64)) << "fill " << fill;
        const std::size_t rowBytes = 64 * 3;
        EXPECT_TRUE(test::samePixels(test::expectedTiff(recipe),
                                     {whole.pixels.begin(), whole.pixels.begin() + rowBytes}, 64));
        EXPECT_TRUE(std::all_of(whole.pixels.begin() + 2 * rowBytes, whole.pixels.end(),
                                [](std::uint8_t v) { return v == 255; }))
            << "fill " << fill;
        if (first.empty())
            first = whole.pixels;
        else
            EXPECT_EQ(whole.pixels, first);
    }
}

// What a reader made of a file: its pixels, or its failure's message.
struct Outcome {
    int width = 0;
    std::vector<std::uint8_t> pixels;
    std::string failure;
};

Outcome outcomeOf(const std::function<Outcome()>& decode) {
    try {
        return decode();
    } catch (const PictureFormatError& error) {
        return {0, {}, error.what()};
    }
}

::testing::AssertionResult sameOutcome(const Outcome& expected, const Outcome& actual) {
    if (expected.failure != actual.failure)
        return ::testing::AssertionFailure()
               << "\"" << expected.failure << "\" against \"" << actual.failure << "\"";
    return test::samePixels(expected.pixels, actual.pixels, expected.width);
}

Bytes fileBytes(const std::string& name) {
    std::ifstream in(std::string(GREYLAB_FORMAT_TEST_DATA) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("no test file " + name);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// 16-bit grey in strips of 8 rows or tiles of 16 x 16, of noise that hardly compresses.
test::TiffRecipe grey16Recipe(int compression, bool tiles) {
    test::TiffRecipe recipe;
    recipe.width = 40;
    recipe.height = 24;
    recipe.photometric = PHOTOMETRIC_MINISBLACK;
    recipe.bits = 16;
    recipe.samplesPerPixel = 1;
    recipe.compression = compression;
    recipe.rowsPerStrip = 8;
    recipe.tileSize = tiles ? 16 : 0;
    recipe.samples = test::sampleRamp(std::size_t{40} * 24, 65535, std::uint32_t(compression));
    return recipe;
}

// The recipe's file with its first strip or tile cut to half its bytes.
Bytes firstBlockCutShort(test::TiffRecipe recipe) {
    std::vector<Bytes> blocks = test::rawTiffBlocks(test::buildTiff(recipe));
    blocks.front().resize(blocks.front().size() / 2);
    recipe.rawBlocks = blocks;
    return test::buildTiff(recipe);
}

// The recipe's deflate file whose second strip or tile is a zlib stream of one stored block
// longer than the block decodes to: libdeflate stops at the block's end without writing
// any of it, and libtiff reports the block whole.
Bytes secondBlockRunsOn(test::TiffRecipe recipe, std::size_t blockBytes) {
    std::vector<Bytes> blocks = test::rawTiffBlocks(test::buildTiff(recipe));
    Bytes longer(blockBytes + 64);
    for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = std::uint8_t(i * 7 + 1);
    uLongf size = compressBound(uLong(longer.size()));
    blocks.at(1).resize(size);
    compress2(blocks[1].data(), &size, longer.data(), uLong(longer.size()), 0);
    blocks[1].resize(size);
    recipe.rawBlocks = blocks;
    return test::buildTiff(recipe);
}

// A strip or tile a codec stops short of, or runs past the end of, must come out the same
// on every read and in both readers, never as what the memory held: the two fuzzed files
// of one deflate strip, and a strip and a tile of every lossless codec cut to half, under
// fresh memory filled with a different byte each time (the sanitizer build fills it itself).
TEST(FileRowReader, BlocksCutShortGiveTheSameOutcomeOnEveryRead) {
    constexpr int kFills[] = {0, 17, 170};
    std::vector<std::pair<std::string, Bytes>> files = {
        {"fuzzed a", fileBytes("deflate-16bit-grey-a.tif")},
        {"fuzzed b", fileBytes("deflate-16bit-grey-b.tif")}};
    for (const auto& [name, compression] : {std::pair{"deflate", COMPRESSION_ADOBE_DEFLATE},
                                            {"LZW", COMPRESSION_LZW},
                                            {"PackBits", COMPRESSION_PACKBITS},
                                            {"Zstandard", COMPRESSION_ZSTD},
                                            {"LZMA", COMPRESSION_LZMA}})
        for (const bool tiles : {false, true})
            files.emplace_back(std::string(name) + (tiles ? " tile" : " strip"),
                               firstBlockCutShort(grey16Recipe(compression, tiles)));
    for (const auto& named : files) {
        SCOPED_TRACE(named.first);
        const Bytes& file = named.second;
        const TemporaryFile stored(file);
        std::vector<Outcome> outcomes;
        for (const int fill : kFills) {
            mallopt(M_PERTURB, fill);
            outcomes.push_back(outcomeOf([&] {
                BgrPicture whole = decodeBgrPicture(file);
                return Outcome{whole.info.width, std::move(whole.pixels), {}};
            }));
            outcomes.push_back(outcomeOf([&] {
                const auto reader = openFileRowReader(stored.fd(), {});
                if (!reader) return Outcome{0, {}, "no row reader"};
                return Outcome{reader->info().width, test::readAllRows(*reader), {}};
            }));
            mallopt(M_PERTURB, 0);
        }
        for (std::size_t k = 1; k < outcomes.size(); ++k)
            EXPECT_TRUE(sameOutcome(outcomes[0], outcomes[k]))
                << (k % 2 == 0 ? "whole" : "row") << " decode, fill " << kFills[k / 2];
    }
}

// A deflate block that runs on past its end is taken whole with nothing of it written: its
// pixels are zero, in both readers and on every read, not the previous block's (a band or
// a tile is decoded into again) nor what fresh memory held.
TEST(FileRowReader, ADeflateBlockThatRunsOnPastItsEndIsBlack) {
    for (const bool tiles : {false, true}) {
        SCOPED_TRACE(tiles ? "tiles" : "strips");
        const test::TiffRecipe recipe = grey16Recipe(COMPRESSION_ADOBE_DEFLATE, tiles);
        const std::size_t blockBytes = tiles ? 16 * 16 * 2 : 40 * 8 * 2;
        const Bytes file = secondBlockRunsOn(recipe, blockBytes);
        // The second strip is rows 8 to 15; the second tile columns 16 to 31 of rows 0 to 15.
        Bytes expected = test::expectedTiff(recipe);
        for (std::size_t y = 0; y < 24; ++y)
            for (std::size_t x = 0; x < 40; ++x)
                if (tiles ? (x >= 16 && x < 32 && y < 16) : (y >= 8 && y < 16))
                    std::fill_n(&expected[(y * 40 + x) * 3], 3, std::uint8_t{0});
        const TemporaryFile stored(file);
        for (const int fill : {17, 170}) {
            mallopt(M_PERTURB, fill);
            const BgrPicture whole = decodeBgrPicture(file);
            const auto reader = openFileRowReader(stored.fd(), {});
            ASSERT_NE(reader, nullptr);
            const std::vector<std::uint8_t> rows = test::readAllRows(*reader);
            mallopt(M_PERTURB, 0);
            EXPECT_TRUE(test::samePixels(expected, whole.pixels, 40)) << "whole, fill " << fill;
            EXPECT_TRUE(test::samePixels(expected, rows, 40)) << "rows, fill " << fill;
        }
    }
}

// A row of tiles larger than a band a reader may hold is decoded once into a temporary
// file and comes back in smaller bands: the whole decode's pixels for grey, colour, colour
// with alpha and 16-bit samples, classic and BigTIFF, with a last row of tiles cut short.
TEST(FileRowReader, BandsAWideRowOfTilesThroughASpillFile) {
    for (const auto& [bits, samples, bigTiff] :
         {std::tuple{8, 1, true}, std::tuple{8, 3, false}, std::tuple{8, 4, false},
          std::tuple{16, 3, true}}) {
        const Bytes file = test::buildTiff(tiffRecipe(bits, samples, 32, bigTiff, false));
        const BgrPicture whole = decodeBgrPicture(file);
        const TemporaryFile stored(file);
        const auto reader = openFileRowReader(stored.fd(), tileRowsThroughSpill());
        ASSERT_NE(reader, nullptr) << bits << " bits, " << samples << " samples";
        EXPECT_TRUE(test::samePixels(whole.pixels, test::readAllRows(*reader), whole.info.width))
            << bits << " bits, " << samples << " samples";
    }
    // Tiles in separate planes are interleaved a whole row of tiles at a time: such a file
    // is left to the whole decode.
    const TemporaryFile planes(test::buildTiff(tiffRecipe(16, 3, 32, false, true)));
    EXPECT_EQ(openFileRowReader(planes.fd(), tileRowsThroughSpill()), nullptr);
}

// A small turned JPEG is left to the whole decode; a larger one comes upright through a
// spill file, with the whole decode's pixels, for every orientation and sizes that leave
// partial bands of rows and columns.
TEST(FileRowReader, TurnsAJpegThroughASpillFileBeyondWhatItMayHold) {
    DecodeOptions holdLittle;
    holdLittle.maxHeldBytes = 1000;
    for (int orientation = 2; orientation <= 8; ++orientation) {
        test::JpegRecipe recipe = jpegRecipe(150, 77, false);
        recipe.app1 = test::exifWithOrientation(orientation, orientation % 2 == 0);
        const Bytes file = test::buildJpeg(recipe);
        const TemporaryFile stored(file);
        EXPECT_EQ(openFileRowReader(stored.fd()), nullptr) << "orientation " << orientation;
        const BgrPicture whole = decodeBgrPicture(file);
        const auto reader = openFileRowReader(stored.fd(), holdLittle);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->info().width, whole.info.width);
        EXPECT_EQ(reader->info().height, whole.info.height);
        EXPECT_TRUE(test::samePixels(whole.pixels, test::readAllRows(*reader), whole.info.width))
            << "orientation " << orientation;
    }
}

// A row reader holds a band: a TIFF of one strip larger than a row reader may hold is left
// to the whole-picture decode, and the same picture in smaller strips is read in rows.
TEST(FileRowReader, LeavesATiffOfTallStripsToTheWholeDecode) {
    test::TiffRecipe recipe;
    recipe.width = 6200;
    recipe.height = 5600;  // 34.7 MB of grey in one strip
    recipe.photometric = 1;
    recipe.samplesPerPixel = 1;
    recipe.compression = 8;
    recipe.rowsPerStrip = recipe.height;
    // Two bits of noise a sample: well within what deflate's bytes can justify.
    recipe.samples = test::sampleRamp(std::size_t(recipe.width) * recipe.height, 3, 9);
    const TemporaryFile oneStrip(test::buildTiff(recipe));
    EXPECT_EQ(openFileRowReader(oneStrip.fd()), nullptr);
    recipe.rowsPerStrip = 64;
    const TemporaryFile strips(test::buildTiff(recipe));
    EXPECT_NE(openFileRowReader(strips.fd()), nullptr);
}

TEST(FileRowReader, TakesAnySizeWhenAsked) {
    // A header of more pixels than the whole-picture limit: a streaming caller gets past the
    // size check, and the file is then refused for the bytes it lacks.
    const TemporaryFile stored(test::bytesOf("P5\n20000 20000\n255\n"));
    DecodeOptions anySize;
    anySize.maxPixels = kAnyPicturePixels;
    EXPECT_EQ(messageOf([&] { openFileRowReader(stored.fd()); }),
              "PNM: picture of 20000 x 20000 pixels is larger than the limit of 268435456 pixels");
    EXPECT_EQ(messageOf([&] { openFileRowReader(stored.fd(), anySize); }),
              "PNM: file is truncated");
    const TemporaryFile wide(test::bytesOf("P5\n3000000000 1\n255\n"));
    EXPECT_EQ(messageOf([&] { openFileRowReader(wide.fd(), anySize); }),
              "PNM: picture of 3000000000 x 1 pixels is larger than the limit of 2147483647 "
              "pixels a side");
}

}  // namespace
}  // namespace greylab::formats
