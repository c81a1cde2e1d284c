#pragma once
// What the first directory of a TIFF file says about its samples, checked to be a kind
// greylab converts; every other kind is refused with the feature named in our words
// ("TIFF: LogLuv pictures are not supported").

#include <tiffio.h>

#include <array>
#include <cstdint>

namespace greylab::formats::detail {

enum class TiffKind { Grey, Palette, Rgb };

struct TiffLayout {
    TiffKind kind = TiffKind::Grey;
    std::uint16_t compression = COMPRESSION_NONE;
    int bits = 8;
    int samplesPerPixel = 1;
    bool separatePlanes = false;
    bool minIsWhite = false;
    int alphaIndex = -1;
    bool premultiplied = false;
    std::array<std::array<std::uint8_t, 256>, 3> palette{};  // red, green, blue
};

// Throws PictureFormatError for a kind, depth, sample format or compression greylab does
// not read, or a directory that contradicts itself. For YCbCr in JPEG it has libjpeg
// deliver RGB.
TiffLayout readTiffLayout(TIFF* tiff);

}  // namespace greylab::formats::detail
