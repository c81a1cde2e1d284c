#pragma once
// What a JPEG XL file's headers say before any pixel is decoded, read by a decoder of its
// own that stops at the first frame shown: the picture's size and channels, checked; the
// layers that make up that frame; and the memory libjxl will take for them, refused when it
// is more than DecodeOptions::maxWorkingMemory.
//
// Extra channels: alpha is laid over white. A black channel (CMYK) is refused: libjxl 0.7
// does not apply it, and the picture would come out without its black. Spot colours are
// applied by libjxl itself, as its own decoder renders them. The rest do not change how the
// picture looks and are left out, as libjxl leaves them out when it renders: depth,
// thermal, selection masks, colour filter arrays, optional, unknown and reserved channels,
// and alpha channels after the first.

#include <cstdint>
#include <span>

#include "formats/DecodeOptions.h"

namespace greylab::formats::detail {

struct JxlHeader {
    std::uint64_t width = 0;  // upright, as the orientation turns the picture
    std::uint64_t height = 0;
    bool colour = false;
    bool alpha = false;
    bool wide = false;  // more than 8 bits a sample
    // The picture's own size as libjxl holds it, 32-bit samples of every channel: what its
    // memory manager may be asked for besides the slack (formats/detail/MemoryBudget.h).
    std::uint64_t sampleBytes = 0;
    // Layers read and combined into the first frame shown, itself included.
    int frames = 0;
    // What libjxl is expected to take for that frame besides our rows, in bytes.
    std::uint64_t workingBytes = 0;
};

// Fails as decodeJxl does for a damaged or truncated header, a picture above the size
// limits, a CMYK picture, or an estimate above the memory limit.
JxlHeader readJxlHeader(std::span<const std::uint8_t> file, const DecodeOptions& options);

}  // namespace greylab::formats::detail
