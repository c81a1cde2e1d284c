/*
 * Tells a picture's format from its leading bytes and supplies the format names and the refusal
 * text used in messages. detectFormat tries fixed signatures through startsWith and the layouts
 * with gaps or choices through isPnm, isWebp and isHeif; the first match wins. Each test checks
 * the length before it reads a byte, so input of any length, none included, is accepted and gives
 * Unknown when nothing matches.
 */
#include "formats/PictureFormat.h"

#include <algorithm>
#include <array>

#include "formats/FormatTable.h"

namespace greylab::formats {
namespace {

// The size test comes first because std::equal walks the whole signature and would read past
// shorter input: three bytes against PNG's eight give false without a comparison.
bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool isPnmSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "P1" to "P7" followed by white space or a comment, which netpbm reads as white space.
bool isPnm(std::span<const std::uint8_t> bytes) {
    // Three bytes are needed: "P6\n" and "P5#" pass, while "P6" alone or "P8 " does not.
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           (isPnmSpace(bytes[2]) || bytes[2] == '#');
}

// An ISO base media file whose file type box names a HEIF brand, for HEVC (HEIC) or AV1
// (AVIF) pictures or the brand-neutral image and sequence brands.
bool isHeif(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::array<char, 4>, 10> kBrands = {{{'h', 'e', 'i', 'c'},
                                                                     {'h', 'e', 'i', 'x'},
                                                                     {'h', 'e', 'i', 'm'},
                                                                     {'h', 'e', 'i', 's'},
                                                                     {'h', 'e', 'v', 'c'},
                                                                     {'h', 'e', 'v', 'x'},
                                                                     {'m', 'i', 'f', '1'},
                                                                     {'m', 's', 'f', '1'},
                                                                     {'a', 'v', 'i', 'f'},
                                                                     {'a', 'v', 'i', 's'}}};
    // Bytes 0 to 3, the box's size, are not looked at. With `ftyp` at 4 to 7 and the major brand
    // at 8 to 11, twelve bytes hold all that is compared; compatible brands further on are not
    // consulted.
    if (bytes.size() < 12 || bytes[4] != 'f' || bytes[5] != 't' || bytes[6] != 'y' ||
        bytes[7] != 'p')
        return false;
    return std::any_of(kBrands.begin(), kBrands.end(), [&](const std::array<char, 4>& brand) {
        return std::equal(brand.begin(), brand.end(), bytes.begin() + 8,
                          [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
    });
}

bool isWebp(std::span<const std::uint8_t> bytes) {
    // Bytes 4 to 7 hold the RIFF chunk's size, which differs from file to file, so they are
    // skipped.
    return bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' &&
           bytes[3] == 'F' && bytes[8] == 'W' && bytes[9] == 'E' && bytes[10] == 'B' &&
           bytes[11] == 'P';
}

}  // namespace

PictureFormat detectFormat(std::span<const std::uint8_t> firstBytes) {
    static constexpr std::array<std::uint8_t, 8> kPng = {0x89, 'P',  'N',  'G',
                                                         '\r', '\n', 0x1A, '\n'};
    static constexpr std::array<std::uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
    // Classic TIFF (42) and BigTIFF (43), in both byte orders.
    static constexpr std::array<std::uint8_t, 4> kTiffLittle = {'I', 'I', 42, 0};
    static constexpr std::array<std::uint8_t, 4> kTiffBig = {'M', 'M', 0, 42};
    static constexpr std::array<std::uint8_t, 4> kBigTiffLittle = {'I', 'I', 43, 0};
    static constexpr std::array<std::uint8_t, 4> kBigTiffBig = {'M', 'M', 0, 43};
    static constexpr std::array<std::uint8_t, 2> kBmp = {'B', 'M'};
    static constexpr std::array<std::uint8_t, 6> kGif87 = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::array<std::uint8_t, 6> kGif89 = {'G', 'I', 'F', '8', '9', 'a'};
    // A bare JPEG XL codestream, and the container that wraps one.
    static constexpr std::array<std::uint8_t, 2> kJxlCodestream = {0xFF, 0x0A};
    static constexpr std::array<std::uint8_t, 12> kJxlContainer = {
        0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', '\r', '\n', 0x87, '\n'};

    // The HEIF test leaves bytes 0 to 3 open, so a signature tested above it wins if both match.
    // An ordinary AVIF start, 00 00 00 1C then `ftypavif`, fails each earlier test and reaches
    // isHeif.
    if (startsWith(firstBytes, kPng)) return PictureFormat::Png;
    if (startsWith(firstBytes, kJpeg)) return PictureFormat::Jpeg;
    if (startsWith(firstBytes, kTiffLittle) || startsWith(firstBytes, kTiffBig) ||
        startsWith(firstBytes, kBigTiffLittle) || startsWith(firstBytes, kBigTiffBig))
        return PictureFormat::Tiff;
    if (isPnm(firstBytes)) return PictureFormat::Pnm;
    if (startsWith(firstBytes, kBmp)) return PictureFormat::Bmp;
    if (isWebp(firstBytes)) return PictureFormat::Webp;
    if (isHeif(firstBytes)) return PictureFormat::Heif;
    if (startsWith(firstBytes, kGif87) || startsWith(firstBytes, kGif89)) return PictureFormat::Gif;
    // A bare JPEG XL codestream and a JPEG both open with 0xFF; the second byte, 0x0A against
    // 0xD8, keeps them apart.
    if (startsWith(firstBytes, kJxlCodestream) || startsWith(firstBytes, kJxlContainer))
        return PictureFormat::Jxl;
    return PictureFormat::Unknown;
}

const char* formatName(PictureFormat format) {
    // Every name in the table is a literal, so its view ends in a null character.
    const FormatRow* row = formatRow(format);
    return row != nullptr ? row->name.data() : "Picture";
}

// The list is kept by hand: a format added to detectFormat has to be added here too, or the
// refusal leaves it out.
const char* notAPictureReason() {
    return "not a PNG, JPEG, TIFF, PNM, BMP, WebP, HEIF, GIF or JPEG XL file";
}

}  // namespace greylab::formats
