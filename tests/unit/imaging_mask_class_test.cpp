// Which masks the convolution's vector kernels take, and which go to the general rule.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/FilterMasks.h"
#include "imaging/MaskClass.h"

namespace greylab {
namespace {

// Checks how classifyMask sorts masks of nine floats into the two Frei & Chen shapes, small whole
// numbers and the general rule. The first test covers the mask table and the weights handed on for
// whole-number masks; the second feeds handmade masks that lie just inside or just outside a
// class.
TEST(MaskClass, TableMasks) {
    for (int k = 0; k < kMaskCount; ++k) {
        SCOPED_TRACE(FilterMaskNames[static_cast<std::size_t>(k)]);
        // The masks lie one after another, nine weights each, so mask 5 starts at entry 45.
        const MaskClass kind = classifyMask(&FilterMasks[9 * k]);
        if (k == 5) {
            EXPECT_EQ(kind.shape, MaskShape::FreiChenX);
        } else if (k == 6) {
            EXPECT_EQ(kind.shape, MaskShape::FreiChenY);
        } else {
            ASSERT_EQ(kind.shape, MaskShape::SmallIntegers);
            for (std::size_t e = 0; e < 9; ++e)
                EXPECT_EQ(kind.weights[e], FilterMasks[9 * k + static_cast<int>(e)]);
        }
    }
}

TEST(MaskClass, OtherMasks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // About 1.41421, close to the 1.414 of the table but a different float, so the mask built from
    // it must not count as Frei & Chen.
    const float root2 = static_cast<float>(std::sqrt(2.0));
    struct Case {
        const char* what;
        float mask[9];
        MaskShape shape;
    };
    // The limit applies to absolute values: 127, 1 and -1 add up to 127 with their signs but to
    // 129 without, and that mask is General.
    const Case cases[] = {
        {"whole numbers, |w| summing to 128",
         {127, 1, 0, 0, 0, 0, 0, 0, 0},
         MaskShape::SmallIntegers},
        {"whole numbers, |w| summing to 129", {127, 1, -1, 0, 0, 0, 0, 0, 0}, MaskShape::General},
        {"one weight of 200", {200, 0, 0, 0, 0, 0, 0, 0, 0}, MaskShape::General},
        {"negative zero", {-0.0f, 1, 0, 1, 1, 1, 0, 1, -0.0f}, MaskShape::SmallIntegers},
        {"a fraction", {0.5f, 0, 0, 0, 0, 0, 0, 0, 0}, MaskShape::General},
        {"Frei & Chen with the square root of two",
         {1, root2, 1, 0, 0, 0, -1, -root2, -1},
         MaskShape::General},
        {"Frei & Chen X with a corner missing",
         {1, 1.414f, 1, 0, 0, 0, -1, -1.414f, 0},
         MaskShape::General},
        {"Frei & Chen X, rotated", {-1, -1.414f, -1, 0, 0, 0, 1, 1.414f, 1}, MaskShape::General},
        {"not a number", {1, nan, 1, 0, 0, 0, -1, -1, -1}, MaskShape::General},
        {"infinite", {1, infinity, 1, 0, 0, 0, -1, -1, -1}, MaskShape::General},
    };
    for (const Case& c : cases) EXPECT_EQ(classifyMask(c.mask).shape, c.shape) << c.what;
}

}  // namespace
}  // namespace greylab
