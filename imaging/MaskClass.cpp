/*
 * Sorts a 3×3 mask, by exact comparison and whole-number tests, into the shape that decides how it
 * is convolved.
 */
#include "imaging/MaskClass.h"

#include <cmath>

namespace greylab {

namespace {

// Σ|w| × 255 must stay below 2^15 for the 16-bit sums, products included.
constexpr int kLargestWeightTotal = 128;

bool matches(const float mask[9], const std::array<float, 9>& shape) {
    for (int k = 0; k < 9; ++k)
        if (mask[k] != shape[static_cast<std::size_t>(k)]) return false;
    return true;
}

}  // namespace

MaskClass classifyMask(const float mask[9]) {
    constexpr float w = kFreiChenWeight;
    // Tested before the loop, where the fraction in w would give General.
    if (matches(mask, {1, w, 1, 0, 0, 0, -1, -w, -1})) return {MaskShape::FreiChenX, {}};
    if (matches(mask, {1, 0, -1, w, 0, -w, 1, 0, -1})) return {MaskShape::FreiChenY, {}};

    MaskClass result{MaskShape::SmallIntegers, {}};
    int total = 0;
    for (int k = 0; k < 9; ++k) {
        const float weight = mask[k];
        // NaN fails the first test, infinities the second.
        if (!(std::trunc(weight) == weight) || std::fabs(weight) > kLargestWeightTotal)
            return {MaskShape::General, {}};
        result.weights[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(weight);
        total += std::abs(static_cast<int>(weight));
    }
    // Each weight may pass and the sum still fail: nine weights of 15 make 135. A total of 128
    // still fits, as 128 × 255 = 32640.
    if (total > kLargestWeightTotal) return {MaskShape::General, {}};
    return result;
}

}  // namespace greylab
