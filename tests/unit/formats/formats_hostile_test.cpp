// Damaged and hostile files of every format: each fails with PictureFormatError and one
// clear line, never a crash, another exception, a hang or an allocation the file cannot
// justify (the sanitizer build runs these too). Every prefix of a small valid file either
// fails that way or decodes whole.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <string>

#include "FormatFixtures.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats {
namespace {

using test::Bytes;

// The limit is 2 to the 28th, or 16384 x 16384. Both 70000 x 70000 and 65000 x 65000 exceed 4
// thousand million pixels, far above it.
const std::string kTooLarge = " pixels is larger than the limit of 268435456 pixels";

// The message of the PictureFormatError that `action` throws, "no error" when it throws
// none; any other exception fails the test where it is thrown.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PictureFormatError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find('\n'), std::string::npos) << "not one line: " << text;
        return text;
    }
    // A marker distinct from an empty message, so callers can tell a decode that succeeded from an
    // error without text.
    return "no error";
}

std::string decodeFailure(const Bytes& file, const DecodeOptions& options = {}) {
    return failureOf([&] { decodeBgrPicture(file, options); });
}

// Opening and reading share one guarded action, because damage in the sample data may surface only
// at a later row. The buffer holds three bytes per pixel and is reused for each row.
std::string rowReaderFailure(const Bytes& file) {
    return failureOf([&] {
        const auto reader = openRowReader(file);
        std::vector<std::uint8_t> row(std::size_t(reader->info().width) * 3);
        for (int y = 0; y < reader->info().height; ++y) reader->readRow(row.data());
    });
}

// `length` must not exceed the file's size, or the end iterator would lie past the data.
Bytes cut(const Bytes& file, std::size_t length) {
    return Bytes(file.begin(), file.begin() + std::ptrdiff_t(length));
}

// Overwrites four bytes in place, highest first, and never grows the file: 70000 is 0x00011170 and
// becomes 00 01 11 70.
void putBigEndian32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
}

// Recomputes the CRC of the chunk whose type starts at `typeAt`.
void fixCrc(Bytes& file, std::size_t typeAt) {
    // A PNG chunk is length, type, data, CRC, so the length sits in the four bytes before the
    // type.
    const std::uint32_t length = std::uint32_t(file[typeAt - 4] << 24 | file[typeAt - 3] << 16 |
                                               file[typeAt - 2] << 8 | file[typeAt - 1]);
    const Bytes body(file.begin() + std::ptrdiff_t(typeAt),
                     file.begin() + std::ptrdiff_t(typeAt + 4 + length));
    // The chunk is built anew from its type and data just to obtain the CRC, which is its last
    // four bytes.
    const Bytes chunk = test::pngChunk(std::string(body.begin(), body.begin() + 4),
                                       Bytes(body.begin() + 4, body.end()));
    // Only the CRC is copied back. For IHDR, with its type at 12 and 13 bytes of data, it lands at
    // bytes 29 to 32.
    std::copy(chunk.end() - 4, chunk.end(), file.begin() + std::ptrdiff_t(typeAt + 4 + length));
}

// Palette samples stop at 3 because the palette has four entries, 0 to 3; other colour types use
// the full range up to 255.
Bytes smallPng(int colourType = 2, bool interlaced = false) {
    test::PngRecipe recipe;
    recipe.width = 9;
    recipe.height = 6;
    recipe.colourType = colourType;
    recipe.interlaced = interlaced;
    recipe.samples = test::sampleRamp(9 * 6 * std::size_t(test::channelsOf(colourType)),
                                      colourType == 3 ? 3 : 255, 1);
    if (colourType == 3) recipe.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    return test::buildPng(recipe);
}

Bytes smallJpeg(bool progressive) {
    test::JpegRecipe recipe;
    recipe.width = 24;
    recipe.height = 16;
    recipe.progressive = progressive;
    const auto samples = test::sampleRamp(24 * 16 * 3, 255, 2);
    recipe.samples.assign(samples.begin(), samples.end());
    return test::buildJpeg(recipe);
}

// With 16-pixel tiles the 20 x 18 picture takes 2 x 2 of them, so the right and bottom tiles are
// only partly covered by the picture.
Bytes smallTiff(int compression, std::uint32_t tileSize = 0) {
    test::TiffRecipe recipe;
    recipe.width = 20;
    recipe.height = 18;
    recipe.compression = compression;
    recipe.tileSize = tileSize;
    recipe.samples = test::sampleRamp(20 * 18 * 3, 255, 4);
    return test::buildTiff(recipe);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes smallPnm() {
    return test::buildPnm(false, 5, 4, 65535, test::sampleRamp(5 * 4 * 3, 65535, 6));
}

TEST(HostileFiles, EveryPrefixFailsCleanlyOrDecodesWhole) {
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"png", smallPng()},
        {"png palette", smallPng(3)},
        {"png adam7", smallPng(6, true)},
        {"jpeg", smallJpeg(false)},
        {"jpeg progressive", smallJpeg(true)},
        {"tiff", smallTiff(COMPRESSION_NONE)},
        {"tiff lzw tiles", smallTiff(COMPRESSION_LZW, 16)},
        {"pnm", smallPnm()}};
    // Lengths run from 0 to one byte short of the whole file, so the empty file is tried and the
    // intact one is not.
    for (const auto& [name, file] : files)
        for (std::size_t length = 0; length < file.size(); ++length) {
            const Bytes prefix = cut(file, length);
            const std::string failure = decodeFailure(prefix);
            if (failure == "no error") continue;  // only the file's tail was missing
            EXPECT_FALSE(failure.empty()) << name << " cut at " << length;
            // The row reader is tried on the PNG and PNM files alone. It must fail wherever the
            // decoder did, though its message may differ.
            if (name.starts_with("png") || name == "pnm") {
                const std::string rows = rowReaderFailure(prefix);
                EXPECT_NE(rows, "no error") << name << " cut at " << length
                                            << ": the row reader read what the decoder refused";
            }
        }
}

TEST(HostileFiles, TruncationIsNamed) {
    const Bytes png = smallPng();
    const Bytes jpeg = smallJpeg(false);
    const Bytes pnm = smallPnm();
    // Twenty bytes are the signature, the IHDR length and type, and the width; the height is
    // already missing.
    EXPECT_EQ(decodeFailure(cut(png, 20)), "PNG: file is truncated");
    // The closing IEND chunk takes 12 bytes, so dropping 30 also cuts into the chunk before it.
    EXPECT_EQ(decodeFailure(cut(png, png.size() - 30)), "PNG: file is truncated");
    EXPECT_EQ(rowReaderFailure(cut(png, png.size() - 30)), "PNG: file is truncated");
    EXPECT_EQ(decodeFailure(cut(jpeg, jpeg.size() / 2)), "JPEG: file is truncated");
    EXPECT_EQ(decodeFailure(cut(jpeg, 30)), "JPEG: file is truncated");
    EXPECT_EQ(decodeFailure(cut(pnm, pnm.size() - 1)), "PNM: file is truncated");
    // The header breaks off after the width, before any height or maximum value.
    EXPECT_EQ(decodeFailure(text("P5\n3")), "PNM: file is truncated");
    EXPECT_EQ(rowReaderFailure(cut(pnm, 30)), "PNM: file is truncated");
    const Bytes tiff = smallTiff(COMPRESSION_NONE);
    // Only the prefix is fixed for TIFF; the rest of the message is left open.
    EXPECT_TRUE(decodeFailure(cut(tiff, tiff.size() / 2)).starts_with("TIFF: "));
}

TEST(HostileFiles, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    Bytes png = smallPng();
    // After the 8-byte signature and the chunk's length and type, IHDR holds the width at byte 16
    // and the height at byte 20.
    putBigEndian32(png, 16, 70000);
    putBigEndian32(png, 20, 70000);
    // The edit makes the stored CRC stale. It is renewed so that the size is what gets refused,
    // not a checksum mismatch.
    fixCrc(png, 12);
    EXPECT_EQ(decodeFailure(png), "PNG: picture of 70000 x 70000" + kTooLarge);
    EXPECT_EQ(rowReaderFailure(png), "PNG: picture of 70000 x 70000" + kTooLarge);

    // The start-of-frame segment holds the height, then the width.
    Bytes jpeg = smallJpeg(false);
    // FF C0 marks a baseline frame. Two length bytes and one precision byte follow it, which puts
    // the height at i + 5 and the width at i + 7; the loop bound keeps i + 8 inside the file.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xFD;
            jpeg[i + 6] = 0xE8;  // 65000
            jpeg[i + 7] = 0xFD;
            jpeg[i + 8] = 0xE8;
            break;
        }
    // JPEG stores each side in 16 bits, at most 65535, hence 65000 here instead of the 70000 used
    // for the other formats.
    EXPECT_EQ(decodeFailure(jpeg), "JPEG: picture of 65000 x 65000" + kTooLarge);

    // No samples follow this header, so the expected message also shows that the size is checked
    // before the data is missed.
    EXPECT_EQ(decodeFailure(text("P6\n70000 70000\n255\n")),
              "PNM: picture of 70000 x 70000" + kTooLarge);
    // The twenty-digit width exceeds even an unsigned 64-bit integer, so it has to be refused
    // while the number is being parsed.
    EXPECT_EQ(decodeFailure(text("P5 99999999999999999999 1 255\n")),
              "PNM: the header's width is too large");

    test::TiffRecipe huge;
    huge.width = 70000;
    huge.height = 70000;
    huge.rowsPerStrip = 70000;
    huge.samples.assign(3, 0);  // no row is ever written
    huge.height = 70000;
    Bytes tiff;
    {
        // A real 1 x 1 file is written and its directory patched afterwards, so no picture of
        // 70000 x 70000 ever has to be built.
        test::TiffRecipe tiny = huge;
        tiny.width = 1;
        tiny.height = 1;
        tiff = test::buildTiff(tiny);
    }
    // Patch the width and length entries of the little-endian directory.
    const std::uint32_t directory =
        std::uint32_t(tiff[4] | tiff[5] << 8 | tiff[6] << 16 | tiff[7] << 24);
    // The directory starts with a two-byte entry count, followed by entries of 12 bytes: tag at 0,
    // type at 2, count at 4, value at 8.
    const std::size_t entries = std::size_t(tiff[directory] | tiff[directory + 1] << 8);
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t at = directory + 2 + e * 12;
        const unsigned tag = unsigned(tiff[at] | tiff[at + 1] << 8);
        if (tag == TIFFTAG_IMAGEWIDTH || tag == TIFFTAG_IMAGELENGTH) {
            // 70000 does not fit a 16-bit SHORT, so the entry's type is set to LONG, whose single
            // value still fits inside the entry.
            tiff[at + 2] = 4;  // LONG
            tiff[at + 8] = 0x70;
            tiff[at + 9] = 0x11;
            tiff[at + 10] = 0x01;  // 70000
            tiff[at + 11] = 0;
        }
    }
    EXPECT_EQ(decodeFailure(tiff), "TIFF: picture of 70000 x 70000" + kTooLarge);
}

TEST(HostileFiles, TighterLimitsAreHonoured) {
    DecodeOptions options;
    // Both pictures are over 50 pixels: 9 x 6 is 54 and 20 x 18 is 360.
    options.maxPixels = 50;
    EXPECT_EQ(decodeFailure(smallPng(), options),
              "PNG: picture of 9 x 6 pixels is larger than the limit of 50 pixels");
    EXPECT_EQ(decodeFailure(smallTiff(COMPRESSION_NONE), options),
              "TIFF: picture of 20 x 18 pixels is larger than the limit of 50 pixels");

    // A progressive JPEG keeps every coefficient: 8000 x 8000 needs far more than 1 MiB.
    Bytes jpeg = smallJpeg(true);
    // FF C2 marks a progressive frame, laid out like the baseline one; 0x1F40 is 8000.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = 0x1F;
            jpeg[i + 6] = 0x40;
            jpeg[i + 7] = 0x1F;
            jpeg[i + 8] = 0x40;
            break;
        }
    // maxPixels keeps its default here: 8000 x 8000 is 64 million pixels, within the 268435456
    // allowed, so the memory limit is what refuses the file.
    DecodeOptions memory;
    memory.maxWorkingMemory = std::size_t{1} << 20;
    EXPECT_EQ(decodeFailure(jpeg, memory),
              "JPEG: decoding needs more memory than the limit of 1048576 bytes");
}

}  // namespace
}  // namespace greylab::formats
