// The grey-value rule and the grey-tone walk over 24-bit rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/GreyTone.h"
#include "imaging/KernelTarget.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingReference.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::Bgr24Image;

// Checks how blue, green and red bytes are averaged into one grey byte, first for single pixels,
// then for rows, then for the picture walk that fills a 24-bit target and a byte matrix together.
// Expected values come from fixed cases, from plain integer division or from reference::grey, not
// from the kernel under test. Where a test repeats its work through forEachKernelTarget, it
// creates the output buffers inside the callback, so results of one run cannot hide a missing
// write in the next. The picture tests also check bytes beside the written pixels, because a
// vector store that is too wide would land there.
struct GreyCase {
    std::uint8_t blue, green, red, grey;
};

// The pixel values of the rule; the remainder of the division is dropped.
constexpr GreyCase kGreyCases[] = {
    {10, 20, 31, 20}, {255, 255, 254, 254}, {0, 0, 2, 0}, {255, 255, 255, 255},
    {0, 0, 0, 0},     {1, 1, 0, 0},         {2, 2, 1, 1}, {254, 255, 255, 254},
};

TEST(GreyRule, DropsTheRemainderOfTheAverage) {
    for (const auto& c : kGreyCases) {
        // The braces widen each byte to int, because a stream would print a std::uint8_t as a
        // character.
        SCOPED_TRACE(::testing::Message()
                     << int{c.blue} << "," << int{c.green} << "," << int{c.red});
        // 10, 20 and 31 add up to 61, and 61 / 3 is 20 with 1 dropped; 255, 255 and 254 add up to
        // 764, which gives 254 with 2 dropped, where rounding would give 255.
        EXPECT_EQ(greyValue(c.blue, c.green, c.red), c.grey);

        // The row kernel gives the same value, in all three bytes and in the matrix.
        const std::uint8_t source[3] = {static_cast<std::uint8_t>(c.blue),
                                        static_cast<std::uint8_t>(c.green),
                                        static_cast<std::uint8_t>(c.red)};
        testing::forEachKernelTarget([&] {
            std::uint8_t target[3] = {};
            std::uint8_t grey = 0;
            // The last argument counts pixels, not bytes: 1 stands for three source bytes, three
            // target bytes and one grey byte.
            greyToneRow(source, target, &grey, 1);
            EXPECT_EQ(grey, c.grey);
            EXPECT_EQ(target[0], c.grey);
            EXPECT_EQ(target[1], c.grey);
            EXPECT_EQ(target[2], c.grey);
        });
    }
}

TEST(GreyRule, EqualChannelsKeepTheirValue) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int v = 0; v < 256; ++v) {
        const auto same = static_cast<std::uint8_t>(v);
        EXPECT_EQ(greyValue(same, same, same), same);
    }
}

// Every one of the 2^24 colours in one row, on the target this machine dispatches to: the
// deinterleaving, the sum and the division by three at every value they can meet.
TEST(GreyToneRow, MatchesTheRuleForEveryColour) {
    // 16,777,216 pixels, so each 24-bit buffer below takes 50,331,648 bytes.
    constexpr std::size_t kColours = std::size_t{1} << 24;
    std::vector<std::uint8_t> source(3 * kColours), expectedBgr(3 * kColours),
        expectedGrey(kColours);
    for (std::size_t k = 0; k < kColours; ++k) {
        // The casts keep the low eight bits, so the three bytes of k become the channels: k =
        // 0x010203 gives blue 3, green 2 and red 1, and no colour comes up twice.
        source[3 * k] = static_cast<std::uint8_t>(k);
        source[3 * k + 1] = static_cast<std::uint8_t>(k >> 8);
        source[3 * k + 2] = static_cast<std::uint8_t>(k >> 16);
        expectedGrey[k] = reference::grey(source[3 * k], source[3 * k + 1], source[3 * k + 2]);
        expectedBgr[3 * k] = expectedBgr[3 * k + 1] = expectedBgr[3 * k + 2] = expectedGrey[k];
    }
    std::vector<std::uint8_t> target(3 * kColours), grey(kColours);
    {
        SCOPED_TRACE(kernelTargetName());
        greyToneRow(source.data(), target.data(), grey.data(), kColours);
        // Comparing whole buffers settles the normal case quickly. The loop below runs only after
        // a mismatch, and FAIL returns from the test, so just the first wrong colour is reported.
        if (grey == expectedGrey && target == expectedBgr) return;
        for (std::size_t k = 0; k < kColours; ++k)
            if (grey[k] != expectedGrey[k] || target[3 * k] != expectedBgr[3 * k] ||
                target[3 * k + 1] != expectedBgr[3 * k + 1] ||
                target[3 * k + 2] != expectedBgr[3 * k + 2])
                FAIL() << "colour " << int{source[3 * k]} << "," << int{source[3 * k + 1]} << ","
                       << int{source[3 * k + 2]} << " gives " << int{grey[k]} << " (pixel "
                       << int{target[3 * k]} << "," << int{target[3 * k + 1]} << ","
                       << int{target[3 * k + 2]} << "), expected " << int{expectedGrey[k]};
    }
}

// Every channel sum from 0 to 765 in every channel order, under every target.
TEST(GreyToneRow, EverySumOnEveryTarget) {
    // Three pixels for each of the 766 sums, 2298 pixels in all.
    std::vector<std::uint8_t> source;
    for (int sum = 0; sum <= 765; ++sum) {
        // The sum fills one channel up to 255 before it spills into the next: 300 becomes 255, 45,
        // 0 and 600 becomes 255, 255, 90. As the sum stops at 765, the last part stays within a
        // byte too.
        const int low = std::min(sum, 255), middle = std::clamp(sum - 255, 0, 255);
        const int high = sum - low - middle;
        for (const auto& order : {std::array{low, middle, high}, std::array{middle, high, low},
                                  std::array{high, low, middle}})
            for (int channel : order) source.push_back(static_cast<std::uint8_t>(channel));
    }
    const std::size_t width = source.size() / 3;
    testing::forEachKernelTarget([&] {
        std::vector<std::uint8_t> target(3 * width), grey(width), greyOnly(width);
        greyToneRow(source.data(), target.data(), grey.data(), width);
        // The variant without a 24-bit target has to agree with the full kernel, so it reads the
        // same source into its own buffer.
        greyValuesRow(source.data(), greyOnly.data(), width);
        for (std::size_t j = 0; j < width; ++j) {
            // The bytes are promoted to int before they are added, so the sum reaches 765 without
            // wrapping.
            const int sum = source[3 * j] + source[3 * j + 1] + source[3 * j + 2];
            // A failing ASSERT leaves only the enclosing lambda, not the whole test.
            ASSERT_EQ(grey[j], sum / 3) << "sum " << sum << " at pixel " << j;
            ASSERT_EQ(greyOnly[j], sum / 3) << "grey values only: sum " << sum << " at " << j;
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(target[3 * j + c], sum / 3) << "pixel " << j;
        }
    });
}

// Widths around every vector width, so that whole vectors and the rest of a row both run;
// odd widths leave 1 to 3 filler bytes per row, which must keep their marker.
TEST(GreyTone, WritesEveryPixelAndNoFillerByte) {
    // With rows padded to a multiple of four bytes, width 1 leaves 1 filler byte (3 of 4 used),
    // width 2 leaves 2, width 3 leaves 3 and width 4 none.
    for (int width : {1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 33, 63, 65, 67, 130}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const int height = 5;
        Bgr24Image source(height, width);
        // Seeding with the width gives the same picture in every run, so a failure can be
        // repeated.
        std::mt19937 random(static_cast<std::uint32_t>(width));
        source.fillPixels([&](int, int, int) { return static_cast<int>(random() & 0xFF); });
        // Reads the source through a reference at each call, so the source must stay unchanged
        // until the last check.
        const auto expected = [&](int i, int j) {
            return int{reference::grey(source.at(i, j, 0), source.at(i, j, 1), source.at(i, j, 2))};
        };
        testing::forEachKernelTarget([&] {
            Bgr24Image target(height, width);
            ByteMatrix grey(height, width);
            greyTone(source.constRows(), target.rows(), grey);
            EXPECT_TRUE(target.greyPixels(height, width, expected));
            EXPECT_TRUE(target.fillerUntouched());
            EXPECT_TRUE(source.fillerUntouched());
            EXPECT_TRUE(testing::sameMatrix(grey, testing::matrixOf(height, width, expected)));
        });
    }
}

// Extents in rows and pixels, height first, in the order the image and matrix constructors take
// them.
struct Size {
    int height, width;
};

// One extent for each argument of greyTone, so that any one of them can be made the limit.
struct BoundsCase {
    Size source, target, matrix;
};

// The walk covers the smallest height and the smallest width of the three.
TEST(GreyTone, IsBoundedBySourceTargetAndMatrix) {
    // Apart from the first case, where all sizes agree, one extent at a time is cut, down to zero
    // in two cases. The last case mixes the limits: the matrix gives height 4 and the target gives
    // width 35.
    constexpr BoundsCase kCases[] = {
        {{6, 9}, {6, 9}, {6, 9}},    {{4, 9}, {6, 9}, {6, 9}}, {{6, 5}, {6, 9}, {6, 9}},
        {{6, 9}, {3, 9}, {6, 9}},    {{6, 9}, {6, 2}, {6, 9}}, {{6, 9}, {6, 9}, {2, 9}},
        {{6, 9}, {6, 9}, {6, 7}},    {{0, 9}, {6, 9}, {6, 9}}, {{6, 9}, {6, 9}, {6, 0}},
        {{5, 40}, {6, 35}, {4, 38}},
    };
    // Smaller than 30, the lowest grey value the pattern below can give, so an untouched cell
    // cannot pass for a written one.
    constexpr int kMatrixMarker = 7;
    for (const auto& c : kCases) {
        const int height = std::min({c.source.height, c.target.height, c.matrix.height});
        const int width = std::min({c.source.width, c.target.width, c.matrix.width});
        SCOPED_TRACE(::testing::Message() << "walk " << height << "x" << width);
        Bgr24Image source(c.source.height, c.source.width), target(c.target.height, c.target.width);
        // The largest value is 60 + 4 + 39 = 103, in the 5x40 source, so nothing wraps in a byte,
        // and the channel sum divides by three exactly.
        source.fillPixels([](int i, int j, int k) { return 30 * k + i + j; });
        ByteMatrix grey = testing::filledMatrix(c.matrix.height, c.matrix.width, kMatrixMarker);

        greyTone(source.constRows(), target.rows(), grey);

        const auto expected = [](int i, int j) { return 30 + i + j; };  // (3i + 3j + 90) / 3
        EXPECT_TRUE(target.greyPixels(height, width, expected));
        EXPECT_TRUE(target.untouchedOutside(height, width));
        EXPECT_TRUE(testing::sameMatrix(
            grey, testing::matrixOf(c.matrix.height, c.matrix.width, [&](int i, int j) {
                // The whole matrix is compared, not just the walked part: with a source of height
                // 4, rows 4 and 5 of the matrix must still hold the marker.
                return i < height && j < width ? expected(i, j) : kMatrixMarker;
            })));
    }
}

// Every row layout (see forEachRowLayout), with both kinds of stores.
TEST(GreyToneRow, EveryAlignmentWithEitherKindOfStores) {
    testing::forEachRowLayout([&](RowStores stores, std::size_t offset, std::size_t width) {
        std::mt19937 random(static_cast<std::uint32_t>(width + offset));
        std::vector<std::uint8_t> source(3 * width);
        for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
        testing::forEachKernelTarget([&] {
            // The grey row gets an offset of its own: 1 turns into 7 and 5 into 3. The two
            // alignments modulo 32 agree only when the offset is a multiple of 16, so a kernel
            // cannot rely on both outputs being aligned together.
            testing::MarkedBytes target(3 * width, offset), grey(width, 7 * offset % 32);
            testing::MarkedBytes values(width, offset);
            greyToneRow(source.data(), target.data(), grey.data(), width, stores);
            greyValuesRow(source.data(), values.data(), width, stores);
            // One call after both kernels covers the streamed stores of the two, before their
            // output is read.
            finishStreamedStores();
            for (std::size_t j = 0; j < width; ++j) {
                const int expected =
                    reference::grey(source[3 * j], source[3 * j + 1], source[3 * j + 2]);
                ASSERT_EQ(grey[j], expected) << "pixel " << j;
                ASSERT_EQ(values[j], expected) << "grey values only: pixel " << j;
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_EQ(target[3 * j + c], expected) << "pixel " << j;
            }
            // The markers around each buffer show a store that starts too early or runs past the
            // last pixel.
            EXPECT_TRUE(target.surroundingsUntouched());
            EXPECT_TRUE(grey.surroundingsUntouched());
            EXPECT_TRUE(values.surroundingsUntouched());
        });
    });
}

// A picture whose 24-bit output outgrows the caches takes the streamed stores in the walk.
TEST(GreyTone, LargePicture) {
    const int height = 1900, width = 6001;
    // A precondition of the test: the output is 34,205,700 bytes, and if that no longer selected
    // streamed stores, the checks below could pass without running them.
    ASSERT_EQ(rowStoresFor(3u * height * width), RowStores::Streamed);
    Bgr24Image source(height, width);
    // The channel term keeps the three bytes of a pixel apart: the first pixel is 0, 101, 202,
    // with grey value 101.
    source.fillPixels([](int i, int j, int c) { return (i * 7 + j * 3 + c * 101) % 256; });
    const auto expected = [&](int i, int j) {
        return int{reference::grey(source.at(i, j, 0), source.at(i, j, 1), source.at(i, j, 2))};
    };
    Bgr24Image target(height, width);
    ByteMatrix grey(height, width);
    greyTone(source.constRows(), target.rows(), grey);
    EXPECT_TRUE(target.greyPixels(height, width, expected));
    EXPECT_TRUE(target.fillerUntouched());
    EXPECT_TRUE(testing::sameMatrix(grey, testing::matrixOf(height, width, expected)));
}

}  // namespace
}  // namespace greylab
