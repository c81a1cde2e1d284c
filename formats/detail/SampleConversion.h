#pragma once
// The conversions every decoder shares, so a 16-bit sample or a transparent pixel comes
// out the same whichever format carried it. All are exact integer formulas, "/" dropping
// the remainder; M is the largest sample value (255, 65535, or a PNM file's maxval):
//   any M to 8 bits:              (v * 255 + M / 2) / M                (round to nearest)
//   16 to 8 bits (M = 65535):     (v * 255 + 32767) / 65535
//   colour c, alpha a, any M:     (n * 255 + M * M / 2) / (M * M),
//                                 n = c * a + M * (M - a)              (over white, one rounding)
//   8-bit colour c, alpha a:      (c * a + 255 * (255 - a) + 127) / 255  (the same for M = 255)
//   16-bit colour c, alpha a:     (n * 255 + 2147418112) / 4294836225  (the same for M = 65535)
//   premultiplied 8-bit c, a:     min(255, c + 255 - a)
//   premultiplied 16-bit c, a:    to8(min(65535, c + 65535 - a))

#include <cstdint>

namespace greylab::formats::detail {

inline std::uint8_t scaleTo8(std::uint32_t v, std::uint32_t maxval) {
    return static_cast<std::uint8_t>((v * 255u + maxval / 2) / maxval);
}

inline std::uint8_t overWhite(std::uint64_t c, std::uint64_t a, std::uint64_t maxval) {
    const std::uint64_t square = maxval * maxval;
    const std::uint64_t n = c * a + maxval * (maxval - a);
    return static_cast<std::uint8_t>((n * 255u + square / 2) / square);
}

inline std::uint8_t to8(std::uint32_t v16) {
    return static_cast<std::uint8_t>((v16 * 255u + 32767u) / 65535u);
}

inline std::uint8_t overWhite8(std::uint32_t c, std::uint32_t a) {
    return static_cast<std::uint8_t>((c * a + 255u * (255u - a) + 127u) / 255u);
}

inline std::uint8_t overWhite16(std::uint64_t c, std::uint64_t a) {
    const std::uint64_t n = c * a + 65535u * (65535u - a);
    return static_cast<std::uint8_t>((n * 255u + 2147418112u) / 4294836225u);
}

// A premultiplied colour can only exceed its alpha in a damaged file; clamping keeps the
// result in range rather than letting it wrap.
inline std::uint8_t premultipliedOverWhite8(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t sum = c + 255u - a;
    return static_cast<std::uint8_t>(sum > 255u ? 255u : sum);
}

inline std::uint8_t premultipliedOverWhite16(std::uint32_t c, std::uint32_t a) {
    const std::uint32_t sum = c + 65535u - a;
    return to8(sum > 65535u ? 65535u : sum);
}

// How the samples of one pixel are laid out in a decoded row: one grey or three colour
// samples (red, green, blue), optionally an alpha sample, in a pixel of samplesPerPixel.
struct SampleLayout {
    int samplesPerPixel = 3;
    bool colour = true;
    int alphaIndex = -1;  // -1: no alpha
    bool premultiplied = false;
};

// One decoded row of `width` pixels to blue, green, red.
void convertRow(const std::uint8_t* samples, const SampleLayout& layout, std::uint8_t* bgr,
                int width);
void convertRow(const std::uint16_t* samples, const SampleLayout& layout, std::uint8_t* bgr,
                int width);

}  // namespace greylab::formats::detail
