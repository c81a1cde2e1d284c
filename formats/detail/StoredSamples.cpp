/*
 * Reorders a row of blue, green, red bytes into red, green, blue samples, or into one sample a
 * pixel for grey, taken from the blue byte alone, so a grey row must hold three equal bytes per
 * pixel.
 */
#include <cstddef>

#include "formats/detail/Encoders.h"

namespace greylab::formats::detail {

void storedSamples(const std::uint8_t* bgr, int width, bool grey, std::uint8_t* samples) {
    const std::size_t w = std::size_t(width);
    if (grey) {
        for (std::size_t x = 0; x < w; ++x) samples[x] = bgr[3 * x];
        return;
    }
    for (std::size_t x = 0; x < w; ++x) {
        samples[3 * x] = bgr[3 * x + 2];
        samples[3 * x + 1] = bgr[3 * x + 1];
        samples[3 * x + 2] = bgr[3 * x];
    }
}

}  // namespace greylab::formats::detail
