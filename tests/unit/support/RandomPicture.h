#pragma once
// A 24-bit picture of random pixels, the same for the same seed.

#include <cstdint>
#include <random>

#include "platform/graphics/TBitmap.h"

namespace greylab::testing {

inline TBitmap randomPicture(int width, int height, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    TBitmap bitmap;
    bitmap.SetShape(width, height, pf24bit);
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < 3 * static_cast<std::size_t>(width); ++x)
            bitmap.ScanLine(y)[x] = static_cast<std::uint8_t>(byte(random));
    return bitmap;
}

}  // namespace greylab::testing
