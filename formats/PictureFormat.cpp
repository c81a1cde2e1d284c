#include "formats/PictureFormat.h"

#include <algorithm>
#include <array>

namespace greylab::formats {
namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool isPnmSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "P1" to "P7" followed by white space or a comment, which netpbm reads as white space.
bool isPnm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' &&
           (isPnmSpace(bytes[2]) || bytes[2] == '#');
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

    if (startsWith(firstBytes, kPng)) return PictureFormat::Png;
    if (startsWith(firstBytes, kJpeg)) return PictureFormat::Jpeg;
    if (startsWith(firstBytes, kTiffLittle) || startsWith(firstBytes, kTiffBig) ||
        startsWith(firstBytes, kBigTiffLittle) || startsWith(firstBytes, kBigTiffBig))
        return PictureFormat::Tiff;
    if (isPnm(firstBytes)) return PictureFormat::Pnm;
    if (startsWith(firstBytes, kBmp)) return PictureFormat::Bmp;
    return PictureFormat::Unknown;
}

const char* formatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Bmp:
            return "BMP";
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Tiff:
            return "TIFF";
        case PictureFormat::Pnm:
            return "PNM";
        case PictureFormat::Unknown:
            break;
    }
    return "Picture";
}

}  // namespace greylab::formats
