// PNG out: each row's filter is chosen by libpng's own rule, and the file is byte for byte
// what libpng writes when left to choose every row itself.

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/BgrPicture.h"
#include "formats/PictureEncoder.h"
#include "formats/png/PngFilterChoice.h"

namespace greylab::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// libpng's rule, written out plainly: each filter's bytes summed as signed magnitudes, a
// later filter taken only when its sum is strictly less.
int referenceFilter(const Bytes& row, const Bytes& previous, std::size_t pixelBytes) {
    // Reads the low byte of a difference as signed and drops the sign. Masking first brings
    // negative differences into range: -3 becomes 253, then 3. The largest result is 128, from 128
    // itself.
    const auto magnitude = [](int v) {
        v &= 0xFF;
        return std::uint64_t(v < 128 ? v : 256 - v);
    };
    // The index is PNG's own filter type number: none, sub, up, average, Paeth.
    std::array<std::uint64_t, 5> sums{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int x = row[i];
        const int b = previous[i];
        // The first pixel has nothing to its left, so a and c are 0 for its bytes. Stepping back
        // by pixelBytes compares each channel with the same channel of the neighbouring pixel.
        const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a);
        const int pb = std::abs(p - b);
        const int pc = std::abs(p - c);
        // The order of the tests settles ties: a before b before c. With a = 12, b = 6 and c = 10,
        // p is 8 and the distances are 4, 2 and 2, so b is taken and the prediction is 6.
        const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        sums[0] += magnitude(x);
        sums[1] += magnitude(x - a);
        sums[2] += magnitude(x - b);
        // The sum is halved as an int, not as a wrapped byte: neighbours of 200 and 200 average to
        // 200, where a byte sum would give 72.
        sums[3] += magnitude(x - (a + b) / 2);
        sums[4] += magnitude(x - paeth);
    }
    int best = 0;
    // Strictly less keeps the lower number on a tie. For a row of 200s under another row of 200s,
    // up and Paeth both sum to 0, and up, filter 2, is the answer.
    for (int f = 1; f < 5; ++f)
        if (sums[std::size_t(f)] < sums[std::size_t(best)]) best = f;
    return best;
}

// Pairs of rows that favour each filter in turn, and ties: noise, a copy of the row above,
// ramps, flat and two-level rows, and values around 128 where a byte's sign flips.
std::vector<std::pair<Bytes, Bytes>> rowPairs(std::size_t bytes, std::mt19937& random) {
    // The distribution is over int because the standard does not allow one over a byte type.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> near128(120, 136);
    const auto made = [&](auto value) {
        Bytes row(bytes);
        // Values wrap to a byte here, so the ramp i * 7 goes from 252 at i = 36 to 3 at i = 37.
        for (std::size_t i = 0; i < bytes; ++i) row[i] = std::uint8_t(value(i));
        return row;
    };
    const Bytes noise = made([&](std::size_t) { return byte(random); });
    const Bytes ramp = made([](std::size_t i) { return i * 7; });
    // Five bytes of 0, then five of 255, and so on. The row paired with it below changes two bytes
    // earlier, first at i = 3.
    const Bytes twoLevel = made([](std::size_t i) { return i / 5 % 2 * 255; });
    // A braced list is evaluated from left to right, so the random draws happen in a fixed order.
    // The all-zero row plays the part of the row above a picture's first one, which PNG takes as
    // zeros.
    return {
        {noise, made([&](std::size_t) { return byte(random); })},
        {noise, noise},
        {ramp, made([](std::size_t i) { return i * 7 + 3; })},
        {ramp, Bytes(bytes, 0)},
        {made([](std::size_t) { return 200; }), made([](std::size_t) { return 200; })},
        {twoLevel, made([](std::size_t i) { return (i + 2) / 5 % 2 * 255; })},
        {made([&](std::size_t) { return near128(random); }),
         made([&](std::size_t) { return near128(random); })},
        {made([](std::size_t i) { return (i * 37 + i * i) % 256; }),
         made([](std::size_t i) { return (i * 41 + 3 * i * i) % 256; })},
    };
}

TEST(PngFilterChoice, FollowsLibpngsRuleAtEveryWidthAndAlignment) {
    std::mt19937 random(20261218);
    for (const std::size_t pixelBytes : {std::size_t{1}, std::size_t{3}}) {
        // One-byte pixels give every row length from 1 to 140 bytes, and three-byte pixels every
        // multiple of 3 up to 420, so code that works in blocks also meets rows shorter than a
        // block and leftovers at the end.
        for (std::size_t pixels = 1; pixels <= 140; ++pixels) {
            const std::size_t bytes = pixels * pixelBytes;
            int pair = 0;
            for (const auto& [row, previous] : rowPairs(bytes, random)) {
                EXPECT_EQ(
                    detail::chooseAdaptivePngFilter(row.data(), previous.data(), bytes, pixelBytes),
                    referenceFilter(row, previous, pixelBytes))
                    << pixels << " pixels of " << pixelBytes << " bytes, pair " << pair;
                ++pair;
            }
        }
    }
}

// What libpng writes for these samples when it chooses every row's filter itself.
Bytes libpngsOwnFile(const Bytes& samples, std::uint32_t width, std::uint32_t height, bool grey) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng takes a plain function pointer, so the lambda cannot capture file. It gets the vector
    // back through the I/O pointer instead.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + size);
        },
        nullptr);
    // No filter or compression level is set, so libpng's defaults apply to both. The encoder under
    // test has to agree with the compression as well as the filters for the bytes to match.
    png_set_IHDR(png, info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = std::size_t(width) * (grey ? 1 : 3);
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, samples.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

struct Scene {
    std::string name;
    // A plain function pointer, so the scenes' lambdas must capture nothing. Their randomness
    // comes from the generator passed in.
    int (*value)(int x, int y, int channel, std::mt19937& random);
};

const Scene kScenes[] = {
    {"noise", [](int, int, int, std::mt19937& r) { return int(r() % 256); }},
    {"gradient with a little noise",
     [](int x, int y, int c, std::mt19937& r) {
         // The remainder is at most 239 and the noise at most 3, so the sum stays at or below 242
         // and does not wrap in a byte.
         return (x * 5 + y * 3 + c * 70) % 240 + int(r() % 4);
     }},
    {"two levels", [](int x, int y, int, std::mt19937&) { return (x / 7 + y / 3) % 2 * 255; }},
    {"rows repeated", [](int x, int, int c, std::mt19937&) { return (x * 13 + c * 50) % 256; }},
    {"flat", [](int, int, int, std::mt19937&) { return 77; }},
};

TEST(PngEncoder, WritesTheBytesLibpngWritesChoosingItself) {
    std::mt19937 random(7);
    for (const Scene& scene : kScenes) {
        // The sizes of one row or one column leave pixels without a neighbour above or to the
        // left.
        for (const auto& [width, height] :
             {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 2}, std::pair{53, 29},
              std::pair{300, 41}}) {
            for (const bool grey : {true, false}) {
                BgrPicture picture;
                picture.info = {PictureFormat::Unknown, width, height, false};
                Bytes samples;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        std::uint8_t bgr[3];
                        // Grey asks for channel 0 three times, but a scene with noise draws a new
                        // number at each call, so the three bytes may differ. Only bgr[0] goes
                        // into the grey samples.
                        for (int c = 0; c < 3; ++c)
                            bgr[c] = std::uint8_t(scene.value(x, y, grey ? 0 : c, random));
                        picture.pixels.insert(picture.pixels.end(), bgr, bgr + 3);
                        if (grey)
                            samples.push_back(bgr[0]);
                        else
                            samples.insert(samples.end(), {bgr[2], bgr[1], bgr[0]});
                    }
                // The pixels are rebuilt from the samples, so that blue, green and red are equal
                // and the encoder's grey value can be compared with the one libpng is given.
                if (grey)
                    picture.pixels = [&] {
                        Bytes g;
                        for (const std::uint8_t v : samples) g.insert(g.end(), {v, v, v});
                        return g;
                    }();
                EncodeOptions options;
                options.grey = grey;
                Bytes ours;
                encodePicture(picture, PictureFormat::Png, options,
                              [&ours](const std::uint8_t* bytes, std::size_t size) {
                                  ours.insert(ours.end(), bytes, bytes + size);
                              });
                // Both sides hold the complete file, so a difference in any chunk fails, not just
                // one in a row's filter.
                EXPECT_EQ(ours, libpngsOwnFile(samples, std::uint32_t(width), std::uint32_t(height),
                                               grey))
                    << scene.name << ", " << width << " x " << height
                    << (grey ? " grey" : " colour");
            }
        }
    }
}

}  // namespace
}  // namespace greylab::formats
