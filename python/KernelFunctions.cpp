// grey(), threshold() and filter(): the arrays checked, the result made by numpy, and the
// kernel run on both where they lie.

#include <limits>

#include "python/Functions.h"
#include "python/Kernels.h"

namespace py = pybind11;

namespace greylab::python {

Pixels greyFunction(const ArrayArgument& rgb) {
    const PixelArray colour = pixelArgument(rgb, PixelLayout::Rgb, "grey", "rgb");
    Pixels grey = newPixelArray(colour.height, colour.width, 1);
    // Taken while the GIL is still held; the kernel gets plain pointers and sizes, and `colour`
    // and `grey` keep both buffers alive until it is done.
    std::uint8_t* out = grey.mutable_data();
    {
        // The guard takes the GIL back at the end of the block, also when the kernel throws,
        // before any array is returned or let go.
        const py::gil_scoped_release released;
        greyOfColour(colour.data, colour.height, colour.width, out);
    }
    return grey;
}

Pixels thresholdFunction(const ArrayArgument& grey, const IntegerArgument& threshold) {
    const PixelArray values = pixelArgument(grey, PixelLayout::Grey, "threshold", "grey");
    // Not limited to 0 … 255: a threshold of 0 or less turns every pixel to 255, and one of 256 or
    // more turns every pixel to 0.
    const auto t = static_cast<std::int32_t>(
        integerArgument(threshold.object, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), "threshold", "t"));
    Pixels binary = newPixelArray(values.height, values.width, 1);
    std::uint8_t* out = binary.mutable_data();
    {
        const py::gil_scoped_release released;
        thresholdGrey(values.data, values.height, values.width, t, out);
    }
    return binary;
}

Pixels filterFunction(const ArrayArgument& grey, const MaskArgument& mask) {
    const PixelArray values = pixelArgument(grey, PixelLayout::Grey, "filter", "grey");
    // The mask is resolved to its list row under the GIL, so the kernel needs only an int.
    const int row = maskRowOf(mask, "filter");
    Pixels filtered = newPixelArray(values.height, values.width, 1);
    std::uint8_t* out = filtered.mutable_data();
    {
        const py::gil_scoped_release released;
        // Runs as one chain on the calling thread, whatever the array's size, unlike the grey tone
        // and the threshold.
        filterGrey(values.data, values.height, values.width, row, out);
    }
    return filtered;
}

}  // namespace greylab::python
