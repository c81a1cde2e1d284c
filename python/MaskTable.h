#pragma once
// The mask table in Python: greylab.Mask, one record of imaging/FilterMasks.h each, and
// greylab.masks, the ten of them in the filtering window's order. Both read the records
// themselves, so there is nothing to keep in step.

#include "python/LooseArgument.h"

namespace greylab::python {

using MaskArgument = LooseArgument<ShownAsMask>;

// Defines greylab.Mask and greylab.masks on `module`.
void defineMaskTable(pybind11::module_& module);

// The list row of a mask given by its row number, its list text or short name (in any
// case), or its greylab.Mask record.
int maskRowOf(const MaskArgument& mask, const char* function);

}  // namespace greylab::python
