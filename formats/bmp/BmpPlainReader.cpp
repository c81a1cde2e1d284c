#include "formats/bmp/BmpPlainReader.h"

#include <cstring>

#include "formats/bmp/BmpError.h"
#include "formats/bmp/BmpPixelChecks.h"

namespace greylab::formats::detail::bmp {

namespace {

// Finds a pixel of `row` whose colour index is `entries` or more; only needed when the
// table is shorter than the depth allows.
void checkColourIndices(const std::uint8_t* row, int y, const Layout& layout) {
    const std::size_t entries = layout.palette.size();
    const int bits = layout.bitsPerPixel;
    if (entries >= (std::size_t{1} << bits)) return;
    const int perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int x = 0; x < layout.width; ++x) {
        const int shift = 8 - bits * (x % perByte + 1);
        const unsigned index = (row[x / perByte] >> shift) & mask;
        if (index >= entries) failColourIndex(x, y, index, entries);
    }
}

}  // namespace

void requirePlainPixels(std::span<const std::uint8_t> data, const Layout& layout) {
    // The last row may lack its filler bytes: some writers stop right after the last pixel.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(layout.stride) * static_cast<std::uint64_t>(layout.height - 1) +
        layout.rowBytes;
    if (data.size() < needed) failInvalid("the pixel data end before the last row");
}

void readPlainPixels(std::span<const std::uint8_t> data, const Layout& layout,
                     BmpPicture& picture) {
    const bool paletted = layout.bitsPerPixel <= 8;
    for (int stored = 0; stored < layout.height; ++stored) {
        const int y = layout.topDown ? stored : layout.height - 1 - stored;
        const std::uint8_t* source = data.data() + static_cast<std::size_t>(stored) * layout.stride;
        std::uint8_t* target = picture.row(y);
        std::memcpy(target, source, layout.rowBytes);
        if (paletted) checkColourIndices(target, y, layout);
    }
}

}  // namespace greylab::formats::detail::bmp
