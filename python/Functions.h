#pragma once
// The module's functions, as Module.cpp binds them. Each checks its arguments with the GIL
// held, then does its work with the GIL released, so that other Python threads run
// meanwhile and several calls run at once on as many processors.

#include <pybind11/numpy.h>

#include <cstdint>

#include "python/ArrayArguments.h"
#include "python/MaskTable.h"
#include "python/ScalarArguments.h"

namespace greylab::python {

using Pixels = pybind11::array_t<std::uint8_t>;
using SourceArgument = LooseArgument<ShownAsSource>;
using StepsArgument = LooseArgument<ShownAsSteps>;

// The kernels (KernelFunctions.cpp).
Pixels greyFunction(const ArrayArgument& rgb);
Pixels thresholdFunction(const ArrayArgument& grey, const IntegerArgument& threshold);
Pixels filterFunction(const ArrayArgument& grey, const MaskArgument& mask);

// Files and steps (FileFunctions.cpp).
Pixels readFunction(const PathArgument& path);
void writeFunction(const PathArgument& path, const ArrayArgument& array,
                   const FormatArgument& format, const OptionalIntegerArgument& quality);
Pixels runFunction(const SourceArgument& source, const StepsArgument& steps);

}  // namespace greylab::python
