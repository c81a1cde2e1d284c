// Feeds arbitrary bytes to the BMP decoder. Expected failures are the platform's
// exceptions; anything else (a crash, a sanitizer report, another exception, a hang, an
// allocation over the fuzzer's limits) is a finding. Whatever decodes is written back and
// read again, and must come back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/TBitmap.h"

namespace {

using greylab::BmpHeaderForm;
using greylab::ColorMasks;
using greylab::TBitmap;
using greylab::TRGBQuad;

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
void checkAllocationIsJustified(std::span<const std::uint8_t> file, const TBitmap& bitmap) {
    const bool rle = u32At(file, 14) >= 40 && (u32At(file, 30) == 1 || u32At(file, 30) == 2);
    const std::uint64_t bytes = static_cast<std::uint64_t>(bitmap.Stride()) * bitmap.Height();
    if (!rle && bytes > file.size() + bitmap.Stride()) finding("pixel memory larger than the file");
}

// What the writer makes of the bitmap's masks: the alpha mask is not written, and the
// default layout is no masks at all.
ColorMasks expectedMasks(const TBitmap& bitmap) {
    ColorMasks masks = bitmap.Masks();
    masks.alpha = 0;
    const ColorMasks standard = bitmap.BitsPerPixel() == 16 ? ColorMasks{0x7C00, 0x03E0, 0x001F, 0}
                                                            : ColorMasks{0xFF0000, 0xFF00, 0xFF, 0};
    return masks == standard ? ColorMasks{} : masks;
}

// Core files store 3-byte entries and always the full table.
std::vector<TRGBQuad> expectedPalette(const TBitmap& bitmap) {
    std::vector<TRGBQuad> palette = bitmap.Palette();
    if (bitmap.HeaderForm() == BmpHeaderForm::Core && bitmap.BitsPerPixel() <= 8) {
        for (TRGBQuad& entry : palette) entry.rgbReserved = 0;
        palette.resize(std::size_t{1} << bitmap.BitsPerPixel());
    }
    return palette;
}

void checkRoundTrip(const TBitmap& first) {
    const std::vector<std::uint8_t> file = greylab::encodeBmp(first);
    TBitmap second;
    try {
        second = greylab::decodeBmp(file);
    } catch (const greylab::Exception& e) {
        std::fprintf(stderr, "re-reading failed: %s\n", e.what());
        finding("a written file does not read back");
    }
    if (second.Width() != first.Width() || second.Height() != first.Height())
        finding("round trip changed the size");
    if (second.PixelFormat() != first.PixelFormat()) finding("round trip changed the pixel format");
    if (second.HeaderForm() != first.HeaderForm()) finding("round trip changed the header form");
    if (second.Masks() != expectedMasks(first)) finding("round trip changed the masks");
    if (second.Palette() != expectedPalette(first)) finding("round trip changed the palette");
    for (int y = 0; y < first.Height(); ++y)
        if (std::memcmp(first.ScanLine(y), second.ScanLine(y), first.Stride()) != 0)
            finding("round trip changed the pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    TBitmap bitmap;
    try {
        bitmap = greylab::decodeBmp(file);
    } catch (const greylab::Exception&) {
        return 0;
    }
    if (bitmap.Empty()) return 0;
    checkAllocationIsJustified(file, bitmap);
    if (static_cast<std::uint64_t>(bitmap.Width()) * bitmap.Height() <= kRoundTripPixels)
        checkRoundTrip(bitmap);
    return 0;
}
