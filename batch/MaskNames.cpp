/*
 * Turns a typed name into a filter mask's row: a lone digit is the row itself, and any other name
 * is searched for in both name tables from row 0 up, the first match winning.
 */
#include "batch/MaskNames.h"

#include <algorithm>

namespace greylab::batch {

// An entry's position is the row returned, so "sobel-x", fourth here, gives 3; reordering entries
// changes which mask a name selects.
const std::array<std::string_view, kMaskCount> kMaskShortNames = {
    "smooth",      "prewitt-x",   "prewitt-y",   "sobel-x",     "sobel-y",
    "frei-chen-x", "frei-chen-y", "laplacian-1", "laplacian-2", "unsharp",
};

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::optional<int> rowNumber(std::string_view name) {
    if (name.size() != 1 || name[0] < '0' || name[0] > '9') return std::nullopt;
    return name[0] - '0';
}

}  // namespace

std::optional<int> maskRowFor(std::string_view name) {
    if (auto row = rowNumber(name)) return row;
    for (int k = 0; k < kMaskCount; ++k) {
        const auto index = static_cast<std::size_t>(k);
        if (equalsIgnoringCase(name, FilterMaskNames[index]) ||
            equalsIgnoringCase(name, kMaskShortNames[index]))
            return k;
    }
    return std::nullopt;
}

}  // namespace greylab::batch
