// The convolution of the filtering window: its check values, its range and what it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingReference.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::filledMatrix;
using testing::matrixFromRows;
using testing::matrixOf;

enum Mask {
    kSmooth = 0,
    kPrewittX,
    kPrewittY,
    kSobelX,
    kSobelY,
    kFreiChenX,
    kFreiChenY,
    kLaplacianI,
    kLaplacianII,
    kUnsharp,
};

const float* mask(int k) { return &FilterMasks[9 * k]; }

// The window's call: the matrices' own size, × 9 for the unsharp row. It runs under every
// kernel target; all must agree, and the best one's result is returned.
ByteMatrix convolved(const ByteMatrix& source, int k, int sentinel = 0) {
    ByteMatrix best;
    bool first = true;
    testing::forEachKernelTarget([&] {
        ByteMatrix target = filledMatrix(source.rows(), source.cols(), sentinel);
        convolve3x3(source, source.rows(), source.cols(), mask(k), k == kUnsharpMask, target);
        if (first)
            best = std::move(target);
        else
            EXPECT_TRUE(testing::sameMatrix(target, best, &source)) << "unlike the best target";
        first = false;
    });
    return best;
}

using Rows = std::initializer_list<std::initializer_list<int>>;

// The result at the centre of one neighbourhood. The neighbourhood is also repeated along
// a wide row, so that it lands in different vector lanes and in a row's last partial
// vector; every copy must give the same value.
int atCentre(Rows rows, int k) {
    const ByteMatrix single = matrixFromRows(rows);
    const int value = convolved(single, k)[1][1];

    constexpr int kCopies = 45;
    const ByteMatrix tiled =
        matrixOf(3, 3 * kCopies, [&](int i, int j) { return single[i][j % 3]; });
    const ByteMatrix result = convolved(tiled, k);
    for (int j = 1; j < tiled.cols() - 1; j += 3)
        EXPECT_EQ(result[1][j], value) << "copy at column " << j;
    return value;
}

TEST(Convolution, SmoothAveragesTheNeighbourhood) {
    EXPECT_EQ(atCentre({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, kSmooth), 50);
    for (int g : {0, 1, 17, 128, 254, 255})
        EXPECT_EQ(atCentre({{g, g, g}, {g, g, g}, {g, g, g}}, kSmooth), g) << "grey " << g;
}

TEST(Convolution, SmoothSpreadsASpikeOverItsNeighbours) {
    ByteMatrix source = filledMatrix(9, 41, 0);
    source[4][20] = 255;
    const ByteMatrix result = convolved(source, kSmooth);
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 40; ++j) {
            const bool near = std::abs(i - 4) <= 1 && std::abs(j - 20) <= 1;
            EXPECT_EQ(result[i][j], near ? 28 : 0) << "row " << i << ", column " << j;
        }
}

TEST(Convolution, EdgeDetectorsKeepOnlyPositiveQuotients) {
    // 600 / 9 truncated; the reversed edge gives -66, stored as 0.
    EXPECT_EQ(atCentre({{200, 200, 200}, {0, 0, 0}, {50, 50, 50}}, kSobelX), 66);
    EXPECT_EQ(atCentre({{50, 50, 50}, {0, 0, 0}, {200, 200, 200}}, kSobelX), 0);
    EXPECT_EQ(atCentre({{200, 0, 50}, {200, 0, 50}, {200, 0, 50}}, kSobelY), 66);
    EXPECT_EQ(atCentre({{200, 200, 200}, {0, 0, 0}, {50, 50, 50}}, kPrewittX), 50);
    EXPECT_EQ(atCentre({{50, 0, 200}, {50, 0, 200}, {50, 0, 200}}, kPrewittY), 0);
}

// The sum is 2 + 99 × 1.41400003 + 2 = 143.986…: 15. With √2 as weight it would be 16.
TEST(Convolution, FreiChenUsesTheStoredWeightNotTheSquareRootOfTwo) {
    EXPECT_EQ(atCentre({{2, 99, 2}, {0, 0, 0}, {0, 0, 0}}, kFreiChenX), 15);
    EXPECT_EQ(atCentre({{2, 0, 0}, {99, 0, 0}, {2, 0, 0}}, kFreiChenY), 15);

    const float root2 = static_cast<float>(std::sqrt(2.0));
    const float withRoot2[9] = {1, root2, 1, 0, 0, 0, -1, -root2, -1};
    const std::uint8_t n[9] = {2, 99, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(reference::convolved(n, withRoot2, false), 16);
}

TEST(Convolution, LaplacianIIOfAHoleAndOfAPeak) {
    EXPECT_EQ(atCentre({{255, 255, 255}, {255, 0, 255}, {255, 255, 255}}, kLaplacianII), 226);
    EXPECT_EQ(atCentre({{0, 0, 0}, {0, 255, 0}, {0, 0, 0}}, kLaplacianII), 0);
}

TEST(Convolution, UnsharpMultipliesTheTruncatedQuotientByNine) {
    EXPECT_EQ(atCentre({{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}, kUnsharp), 252);
    EXPECT_EQ(atCentre({{100, 100, 100}, {100, 100, 100}, {100, 100, 100}}, kUnsharp), 99);
    // s = 1275, v = 141, 9v = 1269: saturated.
    EXPECT_EQ(atCentre({{255, 0, 255}, {0, 255, 0}, {255, 0, 255}}, kUnsharp), 255);
    // v = -113: stored as 0.
    EXPECT_EQ(atCentre({{0, 255, 0}, {255, 0, 255}, {0, 255, 0}}, kUnsharp), 0);
}

TEST(Convolution, EdgeMasksTurnConstantRegionsToZero) {
    for (int k = kPrewittX; k <= kLaplacianII; ++k)
        for (int g : {0, 1, 100, 254, 255}) {
            SCOPED_TRACE(::testing::Message()
                         << FilterMaskNames[static_cast<std::size_t>(k)] << ", grey " << g);
            const ByteMatrix result = convolved(filledMatrix(5, 37, g), k, 77);
            for (int i = 1; i < 4; ++i)
                for (int j = 1; j < 36; ++j)
                    ASSERT_EQ(result[i][j], 0) << "row " << i << ", column " << j;
        }
}

// Each mask's sum is linear in the pixels, so its largest value over all neighbourhoods is
// reached where every pixel is 0 or 255: all 512 such neighbourhoods, side by side.
TEST(Convolution, LargestResultOfEachMask) {
    constexpr int kLargest[kMaskCount] = {255, 85, 85, 113, 113, 96, 96, 113, 226, 255};
    const ByteMatrix blocks = matrixOf(3, 3 * 512, [](int i, int j) {
        const int pattern = j / 3, bit = 3 * i + j % 3;
        return (pattern >> bit) & 1 ? 255 : 0;
    });
    for (int k = 0; k < kMaskCount; ++k) {
        const ByteMatrix result = convolved(blocks, k);
        int largest = 0, smallest = 255;
        for (int j = 1; j < blocks.cols(); j += 3) {
            largest = std::max(largest, int{result[1][j]});
            smallest = std::min(smallest, int{result[1][j]});
        }
        EXPECT_EQ(largest, kLargest[k]) << FilterMaskNames[static_cast<std::size_t>(k)];
        EXPECT_EQ(smallest, 0) << FilterMaskNames[static_cast<std::size_t>(k)];
    }
}

TEST(Convolution, NothingIsWrittenBelowThreeRowsOrColumns) {
    struct Size {
        int height, width;
    };
    for (const Size size :
         {Size{0, 0}, Size{1, 1}, Size{2, 2}, Size{2, 40}, Size{40, 2}, Size{1, 70}, Size{70, 1}}) {
        SCOPED_TRACE(::testing::Message() << size.height << "x" << size.width);
        const ByteMatrix source = testing::randomMatrix(size.height, size.width, 3);
        for (int k = 0; k < kMaskCount; ++k) {
            const ByteMatrix result = convolved(source, k, 77);
            EXPECT_TRUE(testing::sameMatrix(result, filledMatrix(size.height, size.width, 77)));
        }
    }
}

// Only the inner cells of the walked region are written; the walk is bounded by the
// given height and width and by both matrices.
TEST(Convolution, WritesOnlyInnerCellsOfTheWalk) {
    struct Case {
        int height, width;           // as the window passes them
        int sourceRows, sourceCols;  // the matrices
        int targetRows, targetCols;
    };
    constexpr Case kCases[] = {
        {9, 37, 9, 37, 9, 37}, {6, 20, 9, 37, 9, 37}, {9, 37, 5, 37, 9, 37},
        {9, 37, 9, 37, 9, 18}, {9, 37, 9, 3, 9, 37},  {20, 70, 9, 37, 9, 37},
    };
    constexpr int kSentinel = 77;
    for (const auto& c : kCases) {
        const int h = std::min({c.height, c.sourceRows, c.targetRows});
        const int w = std::min({c.width, c.sourceCols, c.targetCols});
        SCOPED_TRACE(::testing::Message() << "walk " << h << "x" << w);
        const ByteMatrix source = testing::randomMatrix(c.sourceRows, c.sourceCols, 11);
        ByteMatrix expected = filledMatrix(h, w, kSentinel);
        const ByteMatrix walked = matrixOf(h, w, [&](int i, int j) { return source[i][j]; });
        for (int k = 0; k < kMaskCount; ++k) {
            SCOPED_TRACE(FilterMaskNames[static_cast<std::size_t>(k)]);
            reference::convolve(walked, mask(k), k == kUnsharpMask, expected);
            testing::forEachKernelTarget([&] {
                ByteMatrix target = filledMatrix(c.targetRows, c.targetCols, kSentinel);
                convolve3x3(source, c.height, c.width, mask(k), k == kUnsharpMask, target);
                EXPECT_TRUE(testing::sameMatrix(target,
                                                matrixOf(c.targetRows, c.targetCols,
                                                         [&](int i, int j) {
                                                             return i < h && j < w
                                                                        ? int{expected[i][j]}
                                                                        : kSentinel;
                                                         }),
                                                &source));
            });
        }
    }
}

}  // namespace
}  // namespace greylab
