// The table of the ten 3×3 masks.

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "imaging/FilterMasks.h"

namespace greylab {
namespace {

const float* mask(int k) { return &FilterMasks[9 * k]; }
float weight(int k, int row, int column) { return mask(k)[3 * row + column]; }

TEST(FilterMasks, NamesFollowTheListOrder) {
    constexpr std::string_view kNames[kMaskCount] = {
        "Smooth Filter",
        "Prewitt Edge Detector X",
        "Prewitt Edge Detector Y",
        "Sobel Edge Detector X",
        "Sobel Edge Detector Y",
        "Frei & Chen Gradient Filter X",
        "Frei & Chen Gradient Filter Y",
        "Laplacian I",
        "Laplacian II",
        "Unsharp Filter",
    };
    for (int k = 0; k < kMaskCount; ++k)
        EXPECT_EQ(FilterMaskNames[static_cast<std::size_t>(k)], kNames[k]);
    EXPECT_EQ(kUnsharpMask, 9);
}

// 1.414 is the single-precision value nearest to the decimal 1.414, not the square root of
// two: no other float lies closer to 1.414.
TEST(FilterMasks, FreiChenWeightIsTheFloatNearestTo1414) {
    const float w = weight(5, 0, 1);
    const double distance = std::fabs(static_cast<double>(w) - 1.414);
    EXPECT_LT(distance, std::fabs(static_cast<double>(std::nextafter(w, 2.0f)) - 1.414));
    EXPECT_LT(distance, std::fabs(static_cast<double>(std::nextafter(w, 1.0f)) - 1.414));
    EXPECT_NE(w, static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(static_cast<double>(w), 1.41400003433227539062);

    const float expectedX[9] = {1, w, 1, 0, 0, 0, -1, -w, -1};
    const float expectedY[9] = {1, 0, -1, w, 0, -w, 1, 0, -1};
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(mask(5)[e], expectedX[e]) << "entry " << e;
        EXPECT_EQ(mask(6)[e], expectedY[e]) << "entry " << e;
    }
}

// Each Y mask is its X mask read column by column.
TEST(FilterMasks, YMasksAreTheTransposedXMasks) {
    for (int x : {1, 3, 5}) {
        SCOPED_TRACE(FilterMaskNames[static_cast<std::size_t>(x)]);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) EXPECT_EQ(weight(x + 1, a, b), weight(x, b, a));
    }
}

// X masks weigh the row above against the row below, positive on top.
TEST(FilterMasks, XMasksArePositiveAboveAndNegativeBelow) {
    for (int x : {1, 3, 5})
        for (int b = 0; b < 3; ++b) {
            EXPECT_GT(weight(x, 0, b), 0.0f);
            EXPECT_EQ(weight(x, 1, b), 0.0f);
            EXPECT_EQ(weight(x, 2, b), -weight(x, 0, b));
        }
}

TEST(FilterMasks, WeightsSumToNineZeroOrOne) {
    for (int k = 0; k < kMaskCount; ++k) {
        double sum = 0;
        for (int e = 0; e < 9; ++e) sum += mask(k)[e];
        const double expected = k == 0 ? 9.0 : k == kUnsharpMask ? 1.0 : 0.0;
        EXPECT_EQ(sum, expected) << FilterMaskNames[static_cast<std::size_t>(k)];
    }
}

TEST(FilterMasks, LaplaciansHaveNegativeCentres) {
    EXPECT_EQ(weight(7, 1, 1), -4.0f);
    EXPECT_EQ(weight(8, 1, 1), -8.0f);
    EXPECT_EQ(weight(9, 1, 1), 5.0f);
}

}  // namespace
}  // namespace greylab
