#include "imaging/FilterMasks.h"

#include <algorithm>

namespace greylab {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace

std::optional<int> maskRowFor(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] - '0' < kMaskCount) return name[0] - '0';
    for (const FilterMask& mask : kFilterMaskTable)
        if (equalsIgnoringCase(name, mask.listText) || equalsIgnoringCase(name, mask.shortName))
            return mask.row;
    return std::nullopt;
}

}  // namespace greylab
