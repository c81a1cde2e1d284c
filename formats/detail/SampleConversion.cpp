/*
 * Turns one row of grey or red, green, blue samples, 8 or 16 bits wide, into blue, green, red
 * bytes, laying pixels that carry alpha over white. The 8-bit convertRow sends rows without alpha
 * to greyToBgr or rgbToBgr and the rest to convertGeneral; the 16-bit one uses convertGeneral
 * throughout. No state is kept between rows, and bgr must have room for 3 * width bytes.
 */
#include "formats/detail/SampleConversion.h"

#include <cstddef>

namespace greylab::formats::detail {
namespace {

// The common opaque cases get plain loops the compiler can vectorise; the rest go through
// one general loop, where the per-pixel work dwarfs the branches.
void greyToBgr(const std::uint8_t* grey, int stride, std::uint8_t* bgr, int width) {
    for (std::size_t x = 0; x < std::size_t(width); ++x) {
        const std::uint8_t v = grey[x * std::size_t(stride)];
        bgr[3 * x] = v;
        bgr[3 * x + 1] = v;
        bgr[3 * x + 2] = v;
    }
}

void rgbToBgr(const std::uint8_t* rgb, int stride, std::uint8_t* bgr, int width) {
    for (std::size_t x = 0; x < std::size_t(width); ++x) {
        const std::uint8_t* p = rgb + x * std::size_t(stride);
        bgr[3 * x] = p[2];
        bgr[3 * x + 1] = p[1];
        bgr[3 * x + 2] = p[0];
    }
}

// opaque narrows a sample to 8 bits, while over blends and narrows in one call, so a 16-bit blend
// is not rounded a second time. For 8-bit c = 100 and a = 128, overWhite8 gives (12800 + 32385 +
// 127) / 255 = 177.
template <class Sample, class Opaque, class Over>
void convertGeneral(const Sample* samples, const SampleLayout& layout, std::uint8_t* bgr, int width,
                    Opaque opaque, Over over) {
    const std::size_t stride = std::size_t(layout.samplesPerPixel);
    for (int x = 0; x < width; ++x) {
        const Sample* p = samples + std::size_t(x) * stride;
        std::uint8_t* out = bgr + 3 * std::size_t(x);
        // A grey pixel has one value, at index 0, so the three outputs all read it there.
        const int red = 0;
        const int green = layout.colour ? 1 : 0;
        const int blue = layout.colour ? 2 : 0;
        if (layout.alphaIndex < 0) {
            out[0] = opaque(p[blue]);
            out[1] = opaque(p[green]);
            out[2] = opaque(p[red]);
        } else {
            const Sample a = p[layout.alphaIndex];
            out[0] = over(p[blue], a);
            out[1] = over(p[green], a);
            out[2] = over(p[red], a);
        }
    }
}

}  // namespace

void convertRow(const std::uint8_t* samples, const SampleLayout& layout, std::uint8_t* bgr,
                int width) {
    if (layout.alphaIndex < 0) {
        if (layout.colour)
            rgbToBgr(samples, layout.samplesPerPixel, bgr, width);
        else
            greyToBgr(samples, layout.samplesPerPixel, bgr, width);
        return;
    }
    const auto same = [](std::uint8_t v) { return v; };
    if (layout.premultiplied)
        convertGeneral(samples, layout, bgr, width, same, premultipliedOverWhite8);
    else
        convertGeneral(samples, layout, bgr, width, same,
                       [](std::uint8_t c, std::uint8_t a) { return overWhite8(c, a); });
}

void convertRow(const std::uint16_t* samples, const SampleLayout& layout, std::uint8_t* bgr,
                int width) {
    // Rounds to nearest rather than dropping the low byte: 32768 becomes 8388607 / 65535 = 128.
    const auto narrow = [](std::uint16_t v) { return to8(v); };
    if (layout.premultiplied)
        convertGeneral(samples, layout, bgr, width, narrow, premultipliedOverWhite16);
    else
        convertGeneral(samples, layout, bgr, width, narrow,
                       [](std::uint16_t c, std::uint16_t a) { return overWhite16(c, a); });
}

}  // namespace greylab::formats::detail
