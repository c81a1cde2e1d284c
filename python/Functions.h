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
Pixels readFunction(const PathArgument& path, const MemoryLimitArgument& memoryLimit);
void writeFunction(const PathArgument& path, const ArrayArgument& array,
                   const FormatArgument& format, const OptionalIntegerArgument& quality);
Pixels runFunction(const SourceArgument& source, const StepsArgument& steps,
                   const MemoryLimitArgument& memoryLimit);
// The steps as greylab.dask runs them: [("grey",), ("threshold", t), ("filter", row)].
// Raises run()'s failures for a misspelt step list and for one the windows would refuse.
pybind11::list stepPlanFunction(const StepsArgument& steps);

// Bands of a picture file, for greylab.dask (BandFunctions.cpp): its size without its
// pixels where the format allows, rows first … first + count − 1 as (count, W, 3), and the
// writer that writes a picture band by band.
pybind11::tuple pictureSizeFunction(const PathArgument& path,
                                    const MemoryLimitArgument& memoryLimit);
Pixels readRowsFunction(const PathArgument& path, const IntegerArgument& first,
                        const IntegerArgument& count, const MemoryLimitArgument& memoryLimit);
void definePictureWriter(pybind11::module_& module);
// Whether write() would write the file in a format that has a grey form (all but BMP).
bool hasGreyFormFunction(const PathArgument& path, const FormatArgument& format);

}  // namespace greylab::python
