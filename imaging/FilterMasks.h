#pragma once
// The ten 3×3 masks of the filtering window, in the order of its list. Mask k occupies
// entries 9k … 9k+8, row by row. The table is a compile-time constant so that the
// convolution can build a kernel for each of its whole-number masks.

#include <array>
#include <string_view>

namespace greylab {

inline constexpr int kMaskCount = 10;
inline constexpr int kUnsharpMask = 9;  // the one row whose quotient is multiplied by 9

// 1.414f is the single-precision value nearest to the decimal 1.414 (1.41400003…), not
// the square root of two: results with √2 differ (a neighbourhood of 2 99 2 above 0 0 0
// gives 15 here, 16 with √2).
// clang-format off
inline constexpr float FilterMasks[kMaskCount * 9] = {
    1, 1,      1,  1,      1, 1,       1,  1,       1,   // Smooth Filter
    1, 1,      1,  0,      0, 0,       -1, -1,      -1,  // Prewitt Edge Detector X
    1, 0,      -1, 1,      0, -1,      1,  0,       -1,  // Prewitt Edge Detector Y
    1, 2,      1,  0,      0, 0,       -1, -2,      -1,  // Sobel Edge Detector X
    1, 0,      -1, 2,      0, -2,      1,  0,       -1,  // Sobel Edge Detector Y
    1, 1.414f, 1,  0,      0, 0,       -1, -1.414f, -1,  // Frei & Chen Gradient Filter X
    1, 0,      -1, 1.414f, 0, -1.414f, 1,  0,       -1,  // Frei & Chen Gradient Filter Y
    0, 1,      0,  1,      -4, 1,      0,  1,       0,   // Laplacian I
    1, 1,      1,  1,      -8, 1,      1,  1,       1,   // Laplacian II
    0, -1,     0,  -1,     5, -1,      0,  -1,      0,   // Unsharp Filter
};
// clang-format on

// The list's row texts, in the same order as the masks.
inline constexpr std::array<std::string_view, kMaskCount> FilterMaskNames = {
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

}  // namespace greylab
