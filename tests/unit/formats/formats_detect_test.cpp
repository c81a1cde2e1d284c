// Formats are told by their first bytes, never by a name: each signature, the near misses
// that must not count, and inputs too short to decide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/PictureFormat.h"

namespace greylab::formats {
namespace {

// Checks detectFormat against one table that pairs the leading bytes of an input with the format
// they must give. Rows are written as raw byte lists or built from literals by a small helper, and
// a single loop runs them all. Rows share no state, so their order does not matter.
struct Case {
    // The whole input, with no padding, so its length is part of the case: the 12-byte JXL
    // container signature is recognised, its first 11 bytes are not.
    std::vector<std::uint8_t> bytes;
    // Unknown covers both a wrong signature and an input too short to decide.
    PictureFormat expected;
};

// A bare literal converts to std::string only up to its first zero byte, so the RIFF and ftyp rows
// pass an explicit length, such as 4 + 4 + 4 + 4 = 16.
std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(DetectFormat, TellsEachSignatureAndRefusesNearMisses) {
    // The ftyp literals are split after \x18 because a hex escape takes every hex digit that
    // follows, and the f would join it.
    const Case cases[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, PictureFormat::Png},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, PictureFormat::Unknown},  // cut short
        {{0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'}, PictureFormat::Unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
        {{0xFF, 0xD8, 0x00}, PictureFormat::Unknown},
        {{'I', 'I', 42, 0, 8, 0, 0, 0}, PictureFormat::Tiff},
        {{'M', 'M', 0, 42, 0, 0, 0, 8}, PictureFormat::Tiff},
        {{'I', 'I', 43, 0, 8, 0, 0, 0}, PictureFormat::Tiff},  // BigTIFF
        {{'I', 'I', 0, 42}, PictureFormat::Unknown},           // mixed byte order
        {text("P5\n3 2\n255\n"), PictureFormat::Pnm},
        {text("P6 3 2 255 "), PictureFormat::Pnm},
        {text("P4\n"), PictureFormat::Pnm},  // recognised, so it can be refused by name
        {text("P8\n"), PictureFormat::Unknown},
        {text("P5x"), PictureFormat::Unknown},
        {text("BM6\0\0\0"), PictureFormat::Bmp},
        {text("B"), PictureFormat::Unknown},
        {{}, PictureFormat::Unknown},
        {text("GIF89a"), PictureFormat::Gif},
        {text("GIF87a"), PictureFormat::Gif},
        {text("GIF88a"), PictureFormat::Unknown},
        {text(std::string("RIFF\x10\0\0\0WEBPVP8L", 16)), PictureFormat::Webp},
        {text(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)),
         PictureFormat::Unknown},  // another RIFF kind
        {text(std::string("RIFF\x10\0\0\0WEB", 11)), PictureFormat::Unknown},
        {text(std::string("\0\0\0\x18"
                          "ftypheic",
                          12)),
         PictureFormat::Heif},
        {text(std::string("\0\0\0\x18"
                          "ftypavif",
                          12)),
         PictureFormat::Heif},
        {text(std::string("\0\0\0\x18"
                          "ftypmif1",
                          12)),
         PictureFormat::Heif},
        {text(std::string("\0\0\0\x18"
                          "ftypisom",
                          12)),
         PictureFormat::Unknown},  // a video
        {text(std::string("\0\0\0\x18"
                          "ftyphei",
                          11)),
         PictureFormat::Unknown},
        {{0xFF, 0x0A, 0xFA}, PictureFormat::Jxl},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n', 0x87, '\n'}, PictureFormat::Jxl},
        {{0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n', 0x87}, PictureFormat::Unknown},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing row.
    for (const Case& c : cases)
        EXPECT_EQ(detectFormat(c.bytes), c.expected)
            << "bytes: " << std::string(c.bytes.begin(), c.bytes.end());
}

}  // namespace
}  // namespace greylab::formats
