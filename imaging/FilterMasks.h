#pragma once
// The ten 3×3 masks of the filtering window, in the order of its list. Mask k occupies
// entries 9k … 9k+8, row by row.

#include <array>
#include <string_view>

namespace greylab {

inline constexpr int kMaskCount = 10;
inline constexpr int kUnsharpMask = 9;  // the one row whose quotient is multiplied by 9

extern const float FilterMasks[kMaskCount * 9];

// The list's row texts, in the same order as the masks.
extern const std::array<std::string_view, kMaskCount> FilterMaskNames;

}  // namespace greylab
