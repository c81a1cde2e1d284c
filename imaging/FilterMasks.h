#pragma once
// The ten 3×3 masks of the filtering window, one record each, in the order of its list.
// Everything else that knows about the masks reads these records: the flat weight table the
// windows copy CurrentMask from, the names greylab-batch and the Python module accept, the
// ×9 rule of the filtering steps and the masks the convolution builds kernels of their own
// for. The filtering window's list items (ui/Unit3.ui) are checked against the list texts.

#include <array>
#include <optional>
#include <string_view>

namespace greylab {

struct FilterMask {
    int row;                       // the row of the filtering window's list
    std::string_view listText;     // the row's text, as the list shows it
    std::string_view shortName;    // the name typed in a shell ("sobel-x")
    std::array<float, 9> weights;  // row by row: element 3a + b is mask row a, column b
    bool timesNine;                // the quotient by 9 is multiplied by 9 again
    bool wholeNumbers;             // every weight is a whole number
};

// 1.414f is the single-precision value nearest to the decimal 1.414 (1.41400003…), not
// the square root of two: results with √2 differ (a neighbourhood of 2 99 2 above 0 0 0
// gives 15 here, 16 with √2).
// clang-format off
inline constexpr std::array<FilterMask, 10> kFilterMaskTable = {{
    {0, "Smooth Filter",                 "smooth",      {1, 1,      1,  1,      1, 1,       1,  1,       1},  false, true},
    {1, "Prewitt Edge Detector X",       "prewitt-x",   {1, 1,      1,  0,      0, 0,       -1, -1,      -1}, false, true},
    {2, "Prewitt Edge Detector Y",       "prewitt-y",   {1, 0,      -1, 1,      0, -1,      1,  0,       -1}, false, true},
    {3, "Sobel Edge Detector X",         "sobel-x",     {1, 2,      1,  0,      0, 0,       -1, -2,      -1}, false, true},
    {4, "Sobel Edge Detector Y",         "sobel-y",     {1, 0,      -1, 2,      0, -2,      1,  0,       -1}, false, true},
    {5, "Frei & Chen Gradient Filter X", "frei-chen-x", {1, 1.414f, 1,  0,      0, 0,       -1, -1.414f, -1}, false, false},
    {6, "Frei & Chen Gradient Filter Y", "frei-chen-y", {1, 0,      -1, 1.414f, 0, -1.414f, 1,  0,       -1}, false, false},
    {7, "Laplacian I",                   "laplacian-1", {0, 1,      0,  1,      -4, 1,      0,  1,       0},  false, true},
    {8, "Laplacian II",                  "laplacian-2", {1, 1,      1,  1,      -8, 1,      1,  1,       1},  false, true},
    {9, "Unsharp Filter",                "unsharp",     {0, -1,     0,  -1,     5, -1,      0,  -1,      0},  true,  true},
}};
// clang-format on

inline constexpr int kMaskCount = static_cast<int>(kFilterMaskTable.size());

namespace detail {

constexpr bool isWhole(float w) { return static_cast<float>(static_cast<int>(w)) == w; }

constexpr bool recordsAreConsistent() {
    for (std::size_t k = 0; k < kFilterMaskTable.size(); ++k) {
        const FilterMask& mask = kFilterMaskTable[k];
        if (mask.row != static_cast<int>(k)) return false;
        bool whole = true;
        for (float w : mask.weights) whole = whole && isWhole(w);
        if (whole != mask.wholeNumbers) return false;
    }
    return true;
}
static_assert(recordsAreConsistent(),
              "each record's row is its place, and wholeNumbers its weights");

constexpr std::array<float, 9 * kFilterMaskTable.size()> flatWeights() {
    std::array<float, 9 * kFilterMaskTable.size()> flat{};
    for (std::size_t k = 0; k < kFilterMaskTable.size(); ++k)
        for (std::size_t e = 0; e < 9; ++e) flat[9 * k + e] = kFilterMaskTable[k].weights[e];
    return flat;
}

constexpr std::array<std::string_view, kFilterMaskTable.size()> listTexts() {
    std::array<std::string_view, kFilterMaskTable.size()> texts{};
    for (std::size_t k = 0; k < kFilterMaskTable.size(); ++k)
        texts[k] = kFilterMaskTable[k].listText;
    return texts;
}

constexpr int timesNineRow() {
    int found = -1;
    for (const FilterMask& mask : kFilterMaskTable)
        if (mask.timesNine) found = found == -1 ? mask.row : -2;
    return found;
}

}  // namespace detail

inline constexpr std::array<float, 9 * kFilterMaskTable.size()> kFlatWeights =
    detail::flatWeights();

// Mask k occupies entries 9k … 9k + 8, row by row: where the filtering window copies
// CurrentMask from.
inline constexpr const float* FilterMasks = kFlatWeights.data();

// The list's row texts, in the order of the rows.
inline constexpr std::array<std::string_view, kFilterMaskTable.size()> FilterMaskNames =
    detail::listTexts();

// The one row whose quotient is multiplied by 9.
inline constexpr int kUnsharpMask = detail::timesNineRow();
static_assert(kUnsharpMask >= 0, "exactly one mask is multiplied by 9");

// The mask of a list row, its text or its short name (texts and names in any case); a row is
// written as one digit. Nothing for anything else.
std::optional<int> maskRowFor(std::string_view name);

}  // namespace greylab
