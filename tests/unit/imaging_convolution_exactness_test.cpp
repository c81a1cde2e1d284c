// The convolution against its plain twin in x87 extended precision: every mask on random
// and extreme images, every sum each mask can form, and masks outside the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/KernelTarget.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingReference.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::filledMatrix;
using testing::matrixOf;
using testing::sameMatrix;

const float* tableMask(int k) { return &FilterMasks[9 * k]; }

enum class Targets { Every, Dispatched };

// The kernel against the reference, under every target or under the one this machine
// dispatches to; the message names the first pixel that differs and its neighbourhood.
void expectReference(const ByteMatrix& source, const float mask[9], bool timesNine,
                     Targets targets = Targets::Every) {
    constexpr int kSentinel = 77;
    ByteMatrix expected = filledMatrix(source.rows(), source.cols(), kSentinel);
    reference::convolve(source, mask, timesNine, expected);
    const auto check = [&] {
        ByteMatrix actual = filledMatrix(source.rows(), source.cols(), kSentinel);
        convolve3x3(source, source.rows(), source.cols(), mask, timesNine, actual);
        EXPECT_TRUE(sameMatrix(actual, expected, &source));
    };
    if (targets == Targets::Every) {
        testing::forEachKernelTarget(check);
    } else {
        SCOPED_TRACE(kernelTargetName());
        check();
    }
}

struct Size {
    int height, width;
};

// Odd widths on both sides of 16, 32 and 64 columns, so that rows end in every kind of
// partial vector.
constexpr Size kSizes[] = {{3, 3},  {3, 4},  {4, 5},  {5, 17}, {7, 18},  {6, 33},   {9, 34},
                           {5, 35}, {8, 63}, {4, 66}, {7, 67}, {5, 130}, {33, 131}, {64, 257}};

// Each table mask both as the window uses it and with the × 9 switch flipped.
void forEveryTableMask(const std::function<void(const float*, bool)>& check) {
    for (int k = 0; k < kMaskCount; ++k)
        for (bool timesNine : {k == kUnsharpMask, k != kUnsharpMask}) {
            SCOPED_TRACE(::testing::Message() << FilterMaskNames[static_cast<std::size_t>(k)]
                                              << (timesNine ? ", x 9" : ""));
            check(tableMask(k), timesNine);
        }
}

TEST(ConvolutionExactness, EveryMaskOnRandomImages) {
    for (const Size size : kSizes)
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(::testing::Message()
                         << size.height << "x" << size.width << ", seed " << seed);
            const ByteMatrix source = testing::randomMatrix(size.height, size.width, seed);
            forEveryTableMask([&](const float* mask, bool timesNine) {
                expectReference(source, mask, timesNine);
            });
        }
}

TEST(ConvolutionExactness, EveryMaskOnExtremeImages) {
    for (const Size size : {Size{3, 3}, Size{5, 7}, Size{6, 33}, Size{9, 67}, Size{17, 131}})
        for (const auto& image : testing::extremeMatrices(size.height, size.width)) {
            SCOPED_TRACE(::testing::Message()
                         << size.height << "x" << size.width << ", " << image.name);
            forEveryTableMask([&](const float* mask, bool timesNine) {
                expectReference(image.matrix, mask, timesNine);
            });
        }
}

// Neighbourhoods placed side by side in a 3-row image: block n occupies columns 3n … 3n+2,
// so the result at column 3n+1 is block n's. The other columns mix two blocks and are
// compared as well.
ByteMatrix sideBySide(const std::vector<std::array<std::uint8_t, 9>>& blocks) {
    return matrixOf(3, 3 * static_cast<int>(blocks.size()), [&](int i, int j) {
        return blocks[static_cast<std::size_t>(j / 3)][static_cast<std::size_t>(3 * i + j % 3)];
    });
}

// A neighbourhood whose weighted sum under integer `weights` is exactly `sum`: positive
// weights filled from the largest, rounding up, and the overshoot taken back with the
// negative ones (or the other way round for a negative sum).
bool neighbourhoodWithSum(const int weights[9], int sum, std::array<std::uint8_t, 9>& pixels) {
    pixels.fill(0);
    const int sign = sum >= 0 ? 1 : -1;
    int order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::sort(order, order + 9,
              [&](int a, int b) { return std::abs(weights[a]) > std::abs(weights[b]); });
    int remaining = sign * sum;  // still to gather with the weights of the sum's sign
    for (int k : order)
        if (weights[k] * sign > 0 && remaining > 0) {
            const int w = std::abs(weights[k]);
            const int p = std::min(255, (remaining + w - 1) / w);
            pixels[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(p);
            remaining -= p * w;
        }
    int overshoot = -remaining;  // gathered too much: give it back with the other sign
    for (int k : order)
        if (weights[k] * sign < 0 && overshoot > 0) {
            const int w = std::abs(weights[k]);
            const int p = std::min(255, overshoot / w);
            pixels[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(p);
            overshoot -= p * w;
        }
    return remaining <= 0 && overshoot == 0;
}

// Every whole-number sum from the smallest to the largest that each integer mask can form.
TEST(ConvolutionExactness, EveryReachableSumOfEachIntegerMask) {
    for (int k = 0; k < kMaskCount; ++k) {
        if (k == 5 || k == 6) continue;  // Frei & Chen: below
        SCOPED_TRACE(FilterMaskNames[static_cast<std::size_t>(k)]);
        int weights[9], lowest = 0, highest = 0;
        for (int e = 0; e < 9; ++e) {
            weights[e] = static_cast<int>(tableMask(k)[e]);
            (weights[e] > 0 ? highest : lowest) += 255 * weights[e];
        }
        std::vector<std::array<std::uint8_t, 9>> blocks;
        for (int sum = lowest; sum <= highest; ++sum) {
            std::array<std::uint8_t, 9> pixels;
            ASSERT_TRUE(neighbourhoodWithSum(weights, sum, pixels)) << "sum " << sum;
            blocks.push_back(pixels);
        }
        const ByteMatrix source = sideBySide(blocks);
        for (bool timesNine : {false, true}) expectReference(source, tableMask(k), timesNine);
    }
}

// A Frei & Chen X sum is I + w·D with I = p00 + p02 − p20 − p22 in −510 … 510 and
// D = p01 − p21 in −255 … 255, and in extended precision it is exact; so these 521 731
// pairs are every sum the mask can form. The Y mask forms the same sums from the
// transposed neighbourhood. The other targets run the same lane arithmetic on the random
// and extreme images above.
TEST(ConvolutionExactness, EverySumOfFreiChen) {
    std::vector<std::array<std::uint8_t, 9>> xBlocks, yBlocks;
    for (int i = -510; i <= 510; ++i)
        for (int d = -255; d <= 255; ++d) {
            const int plus = std::max(i, 0), minus = std::max(-i, 0);
            const std::array<std::uint8_t, 9> x = {
                static_cast<std::uint8_t>(std::min(plus, 255)),
                static_cast<std::uint8_t>(std::max(d, 0)),
                static_cast<std::uint8_t>(plus - std::min(plus, 255)),
                0,
                0,
                0,
                static_cast<std::uint8_t>(std::min(minus, 255)),
                static_cast<std::uint8_t>(std::max(-d, 0)),
                static_cast<std::uint8_t>(minus - std::min(minus, 255)),
            };
            xBlocks.push_back(x);
            yBlocks.push_back({x[0], x[3], x[6], x[1], x[4], x[7], x[2], x[5], x[8]});
        }
    expectReference(sideBySide(xBlocks), tableMask(5), false, Targets::Dispatched);
    expectReference(sideBySide(yBlocks), tableMask(6), false, Targets::Dispatched);
}

// Masks that the window never uses still follow the rule: other whole-number weights,
// weights too large for narrow sums, fractions, and shapes close to the table's.
TEST(ConvolutionExactness, MasksOutsideTheTable) {
    const float root2 = static_cast<float>(std::sqrt(2.0));
    const float masks[][9] = {
        {2, -1, 0, 3, 1, -3, 0, 0, -1},
        {-1, -1, -1, -1, 9, -1, -1, -1, -1},
        {100, 0, 0, 0, -50, 0, 0, 0, 1},
        {127, 1, 0, 0, 0, 0, 0, 0, 0},
        {0.5f, 0.25f, -0.125f, 1, -1, 0.75f, 3, -2.5f, 0.1f},
        {1.0f / 3, 1.0f / 3, 1.0f / 3, 0, 0, 0, -1.0f / 3, -1.0f / 3, -1.0f / 3},
        {1, root2, 1, 0, 0, 0, -1, -root2, -1},
        {1, 1.414f, 1, 0, 0, 0, -1, -1.414f, 0},
        {1, 0, -1, 1.414f, 0, 1.414f, 1, 0, -1},
        {1e-3f, 2e-3f, -1e-3f, 1e3f, -1e3f, 5e-4f, 0, 0, 0},
        {-0.0f, 1, 0, 1, 1, 1, 0, 1, -0.0f},
    };
    for (const auto& mask : masks) {
        SCOPED_TRACE(::testing::Message()
                     << "mask starting " << mask[0] << ", " << mask[1] << ", " << mask[2]);
        for (const Size size : {Size{3, 3}, Size{7, 35}, Size{9, 131}})
            for (bool timesNine : {false, true}) {
                expectReference(testing::randomMatrix(size.height, size.width, 5), mask, timesNine);
                for (const auto& image : testing::extremeMatrices(size.height, size.width)) {
                    SCOPED_TRACE(image.name);
                    expectReference(image.matrix, mask, timesNine);
                }
            }
    }
}

// Why the kernel sums in integers: with products and running sum in single precision,
// some Frei & Chen neighbourhood whose exact sum is a multiple of 9 comes out a little
// below it and loses one from its quotient.
TEST(ConvolutionExactness, SinglePrecisionSumIsNotExactForFreiChen) {
    const float* mask = tableMask(5);
    const auto singlePrecision = [&](const std::uint8_t n[9]) {
        float s = 0.0f;
        for (int k = 0; k < 9; ++k) s += static_cast<float>(n[k]) * mask[k];
        const long double v = std::trunc(static_cast<long double>(s) / 9.0L);
        return static_cast<int>(std::clamp(v, 0.0L, 255.0L));
    };
    bool found = false;
    for (int a = 0; a < 256 && !found; ++a)
        for (int b = 0; b < 256 && !found; ++b)
            for (int c = 0; c < 256 && !found; ++c) {
                // Upper row a b 0, lower row c b 0: the 1.414 terms cancel exactly.
                const std::uint8_t n[9] = {
                    static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 0, 0, 0, 0,
                    static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(b), 0};
                const int exact = reference::convolved(n, mask, false);
                if (singlePrecision(n) == exact) continue;
                found = true;
                SCOPED_TRACE(::testing::Message()
                             << "neighbourhood " << a << " " << b << " 0 / 0 0 0 / " << c << " "
                             << b << " 0: exact " << exact << ", single precision "
                             << singlePrecision(n));
                RecordProperty("neighbourhood", std::to_string(a) + " " + std::to_string(b) +
                                                    " 0 / 0 0 0 / " + std::to_string(c) + " " +
                                                    std::to_string(b) + " 0");
                const ByteMatrix source =
                    testing::matrixFromRows({{a, b, 0}, {0, 0, 0}, {c, b, 0}});
                testing::forEachKernelTarget([&] {
                    ByteMatrix target(3, 3);
                    convolve3x3(source, 3, 3, mask, false, target);
                    EXPECT_EQ(target[1][1], exact);
                });
            }
    EXPECT_TRUE(found) << "single precision happened to be exact everywhere searched";
}

}  // namespace
}  // namespace greylab
