// Feeds arbitrary bytes to formats' BMP decoder. Expected failures are PictureFormatError;
// anything else (a crash, a sanitizer report, another exception, a hang, an allocation over
// the fuzzer's limits) is a finding. Whatever decodes is written back and read again, and
// must come back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"

namespace {

using greylab::formats::BmpHeaderForm;
using greylab::formats::BmpPicture;
using greylab::formats::ColorMasks;
using greylab::formats::PictureFormatError;
using greylab::formats::RgbQuad;

// Re-encoding writes every row; beyond this many pixels (only RLE files get there from a
// small input) the round trip would dominate the run time and is left out.
constexpr std::uint64_t kRoundTripPixels = std::uint64_t{1} << 16;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

std::uint32_t u32At(std::span<const std::uint8_t> file, std::size_t at) {
    return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) |
           (static_cast<std::uint32_t>(file[at + 3]) << 24);
}

// Only RLE data can describe more pixels than they have bytes (an early end of bitmap
// leaves the rest unwritten); every other file must carry its rows.
void checkAllocationIsJustified(std::span<const std::uint8_t> file, const BmpPicture& picture) {
    const bool rle = u32At(file, 14) >= 40 && (u32At(file, 30) == 1 || u32At(file, 30) == 2);
    const std::uint64_t bytes = static_cast<std::uint64_t>(picture.stride()) * picture.height;
    if (!rle && bytes > file.size() + picture.stride())
        finding("pixel memory larger than the file");
}

// What the writer makes of the picture's masks: the alpha mask is not written, and the
// default layout is no masks at all.
ColorMasks expectedMasks(const BmpPicture& picture) {
    ColorMasks masks = picture.masks;
    masks.alpha = 0;
    const ColorMasks standard = picture.bitsPerPixel() == 16
                                    ? ColorMasks{0x7C00, 0x03E0, 0x001F, 0}
                                    : ColorMasks{0xFF0000, 0xFF00, 0xFF, 0};
    return masks == standard ? ColorMasks{} : masks;
}

// Core files store 3-byte entries and always the full table.
std::vector<RgbQuad> expectedPalette(const BmpPicture& picture) {
    std::vector<RgbQuad> palette = picture.palette;
    if (picture.headerForm == BmpHeaderForm::Core && picture.bitsPerPixel() <= 8) {
        for (RgbQuad& entry : palette) entry.rgbReserved = 0;
        palette.resize(std::size_t{1} << picture.bitsPerPixel());
    }
    return palette;
}

void checkRoundTrip(const BmpPicture& first) {
    const std::vector<std::uint8_t> file = greylab::formats::encodeBmp(first);
    BmpPicture second;
    try {
        second = greylab::formats::decodeBmp(file);
    } catch (const PictureFormatError& e) {
        std::fprintf(stderr, "re-reading failed: %s\n", e.what());
        finding("a written file does not read back");
    }
    if (second.width != first.width || second.height != first.height)
        finding("round trip changed the size");
    if (second.format != first.format) finding("round trip changed the pixel format");
    if (second.headerForm != first.headerForm) finding("round trip changed the header form");
    if (second.masks != expectedMasks(first)) finding("round trip changed the masks");
    if (second.palette != expectedPalette(first)) finding("round trip changed the palette");
    for (int y = 0; y < first.height; ++y)
        if (std::memcmp(first.row(y), second.row(y), first.stride()) != 0)
            finding("round trip changed the pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    BmpPicture picture;
    try {
        picture = greylab::formats::decodeBmp(file);
    } catch (const PictureFormatError&) {
        return 0;
    }
    if (picture.empty()) return 0;
    checkAllocationIsJustified(file, picture);
    if (static_cast<std::uint64_t>(picture.width) * picture.height <= kRoundTripPixels)
        checkRoundTrip(picture);
    return 0;
}
