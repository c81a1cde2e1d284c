/*
 * Turns a mask name into its row: a single digit directly, otherwise the first record whose list
 * text or short name matches.
 */
#include "imaging/FilterMasks.h"

#include "pixels/AsciiText.h"

namespace greylab {

std::optional<int> maskRowFor(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] - '0' < kMaskCount) return name[0] - '0';
    for (const FilterMask& mask : kFilterMaskTable)
        if (equalsIgnoringAsciiCase(name, mask.listText) ||
            equalsIgnoringAsciiCase(name, mask.shortName))
            return mask.row;
    return std::nullopt;
}

}  // namespace greylab
