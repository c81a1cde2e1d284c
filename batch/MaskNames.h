#pragma once
// The names under which greylab-batch accepts a filter mask: the list row (0 … 9), the row's
// text as the filtering window shows it ("Sobel Edge Detector X"), or a short name typed
// more easily in a shell ("sobel-x"). Texts and short names are compared without regard to
// case.

#include <array>
#include <optional>
#include <string_view>

#include "imaging/FilterMasks.h"

namespace greylab::batch {

// Short names in the order of the list rows.
extern const std::array<std::string_view, kMaskCount> kMaskShortNames;

std::optional<int> maskRowFor(std::string_view name);

}  // namespace greylab::batch
