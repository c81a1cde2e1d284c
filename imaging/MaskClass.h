#pragma once
// What the convolution's vector kernels can do with a 3×3 mask: whole-number weights whose
// sums fit in 16 bits, the two Frei & Chen shapes with the float 1.414, or nothing (the
// general rule in extended precision, pixel by pixel).

#include <array>
#include <cstdint>

namespace greylab {

enum class MaskShape {
    SmallIntegers,  // whole-number weights with Σ|w| ≤ 128: every sum fits in 16 bits
    FreiChenX,      // 1 w 1 / 0 0 0 / −1 −w −1, w = kFreiChenWeight
    FreiChenY,      // 1 0 −1 / w 0 −w / 1 0 −1
    General,
};

// The weight of the Frei & Chen masks: the float nearest to 1.414.
inline constexpr float kFreiChenWeight = 1.414f;

struct MaskClass {
    MaskShape shape = MaskShape::General;
    std::array<std::int16_t, 9> weights{};  // row by row; only for SmallIntegers
};

MaskClass classifyMask(const float mask[9]);

}  // namespace greylab
