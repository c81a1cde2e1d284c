/*
 * Hands the filter masks to Python and takes them back. defineMaskTable wraps the records of
 * kFilterMaskTable, without copying them, in a read-only class and a tuple, and maskRowOf turns
 * what a caller gives for a mask into a row number. The two meet in the registered class: an entry
 * taken from the tuple is recognised by its type and yields its own row. An argument that names no
 * mask ends in a Python ValueError or TypeError that tells the function and the parameter.
 */
#include "python/MaskTable.h"

#include <pybind11/numpy.h>

#include <string>

#include "imaging/FilterMasks.h"
#include "python/ScalarArguments.h"

namespace py = pybind11;

namespace greylab::python {

namespace {

// The weights as numpy gives a mask: 3 × 3 float32, row by row, read only.
py::array_t<float> weightsOf(const FilterMask& mask) {
    // A fresh array in C order, so weights[5] lands in row 1, column 2. Each access to the
    // property makes a new one.
    py::array_t<float> weights({3, 3});
    std::copy(mask.weights.begin(), mask.weights.end(), weights.mutable_data());
    // Only after the copy: mutable_data() throws once the array is not writeable.
    weights.attr("flags").attr("writeable") = false;
    return weights;
}

// Python's own repr quotes and escapes the two names, so sobel-x appears as 'sobel-x'.
std::string reprOf(const FilterMask& mask) {
    return "Mask(row=" + std::to_string(mask.row) +
           ", text=" + std::string(py::repr(py::str(std::string(mask.listText)))) +
           ", short_name=" + std::string(py::repr(py::str(std::string(mask.shortName)))) + ")";
}

}  // namespace

void defineMaskTable(py::module_& module) {
    // No constructor is defined, so calling Mask() in Python raises TypeError and the objects come
    // from the table.
    py::class_<FilterMask>(module, "Mask",
                           "One mask of the filtering window's list: greylab.masks holds the "
                           "ten of them, in the list's order.")
        .def_property_readonly(
            "row", [](const FilterMask& mask) { return mask.row; },
            "The row of the filtering window's list, 0 to 9.")
        .def_property_readonly(
            "text", [](const FilterMask& mask) { return std::string(mask.listText); },
            "The row's text, as the list shows it.")
        .def_property_readonly(
            "short_name", [](const FilterMask& mask) { return std::string(mask.shortName); },
            "The name typed in a shell, as in greylab-batch --steps filter=sobel-x.")
        .def_property_readonly("weights", &weightsOf,
                               "The weights, a 3 x 3 float32 array laid over each pixel's "
                               "neighbourhood as it stands (a correlation).")
        .def_property_readonly(
            "times_nine", [](const FilterMask& mask) { return mask.timesNine; },
            "Whether the sum, divided by 9 and truncated, is multiplied by 9 again.")
        .def("__repr__", &reprOf);

    // The entries point into kFilterMaskTable and do not own it, so the table has to outlive them.
    // The cast needs the class registered above; before that it would throw and the import would
    // fail.
    py::tuple masks(kFilterMaskTable.size());
    for (std::size_t k = 0; k < kFilterMaskTable.size(); ++k)
        masks[k] = py::cast(&kFilterMaskTable[k], py::return_value_policy::reference);
    module.attr("masks") = masks;
}

int maskRowOf(const MaskArgument& mask, const char* function) {
    const py::handle given = mask.object;
    if (py::isinstance<FilterMask>(given)) return given.cast<const FilterMask&>().row;
    if (py::isinstance<py::str>(given)) {
        const std::string name = py::str(given);
        if (const auto row = maskRowFor(name)) return *row;
        throw py::value_error(argumentName(function, "mask") + ": unknown mask '" + name +
                              "' (expected a row number 0-" + std::to_string(kMaskCount - 1) +
                              ", a list text or a short name, as greylab.masks gives them)");
    }
    // A bool also has __index__, and without the second test True would choose row 1. numpy
    // integers pass, while 3.0 has no __index__ and falls through to the TypeError.
    if (py::hasattr(given, "__index__") && !py::isinstance<py::bool_>(given))
        return static_cast<int>(integerArgument(given, 0, kMaskCount - 1, function, "mask"));
    throw py::type_error(argumentName(function, "mask") +
                         " must be a row number, a mask's text or short name, or a greylab.Mask, "
                         "not " +
                         typeName(given));
}

}  // namespace greylab::python
