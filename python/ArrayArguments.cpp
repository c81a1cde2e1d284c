/*
 * Turns a Python argument into a view of uint8 pixels in C order, and makes new arrays of matching
 * shape. The argument is tested in turn for type, dtype, shape, emptiness and size, so each test
 * can rely on those before it and the message names the first mismatch. The result holds the array
 * object beside the raw pointer, because the pointer is valid only while that object lives.
 */
#include "python/ArrayArguments.h"

#include <climits>
#include <string>

#include "python/ScalarArguments.h"

namespace py = pybind11;

namespace greylab::python {

namespace {

// What a layout expects, as messages say it.
const char* expectedShape(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Grey:
            return "(H, W) for a grey picture";
        case PixelLayout::Rgb:
            return "(H, W, 3) for an RGB picture";
        case PixelLayout::GreyOrRgb:
            break;
    }
    return "(H, W) for a grey picture or (H, W, 3) for an RGB one";
}

// A shape as Python writes the tuple: "(4, 5)", "(7,)", "()".
std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < array.ndim(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(array.shape(i));
    }
    if (array.ndim() == 1) text += ",";
    return text + ")";
}

// A third axis must be exactly 3 long, so (4, 5, 1) and (4, 5, 4) fit no layout. The axis count is
// tested first because shape(2) throws on an array with fewer axes.
bool shapeFits(const py::array& array, PixelLayout layout) {
    const bool grey = array.ndim() == 2;
    const bool rgb = array.ndim() == 3 && array.shape(2) == 3;
    switch (layout) {
        case PixelLayout::Grey:
            return grey;
        case PixelLayout::Rgb:
            return rgb;
        case PixelLayout::GreyOrRgb:
            break;
    }
    return grey || rgb;
}

}  // namespace

// Expects y from 0 to height - 1 and does not check it. Row 2 of an RGB array 5 wide starts at
// byte 2 * 5 * 3 = 30. The factors are widened first because their product can exceed an int.
const std::uint8_t* PixelArray::row(int y) const noexcept {
    return data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) *
                      static_cast<std::size_t>(channels);
}

PixelArray pixelArgument(const ArrayArgument& given, PixelLayout layout, const char* function,
                         const char* parameter) {
    const std::string where = argumentName(function, parameter);
    if (!py::isinstance<py::array>(given.object))
        throw py::type_error(where + " must be a numpy array (uint8, of shape " +
                             expectedShape(layout) + "), not " + typeName(given.object));
    const auto argument = py::reinterpret_borrow<py::array>(given.object);
    // Nothing is converted: an int64 array is refused even when its values all lie in 0 to 255.
    if (!argument.dtype().equal(py::dtype::of<std::uint8_t>()))
        throw py::type_error(where + " must be a uint8 array of shape " + expectedShape(layout) +
                             ", not an array of " + std::string(py::str(argument.dtype())));
    if (!shapeFits(argument, layout))
        throw py::value_error(where + " must have the shape " + expectedShape(layout) + ", not " +
                              shapeText(argument));
    if (argument.shape(0) == 0 || argument.shape(1) == 0)
        throw py::value_error(where + " must have at least one row and one column, not the shape " +
                              shapeText(argument));
    // Makes the narrowing of height and width to int below lossless.
    if (argument.shape(0) > INT_MAX || argument.shape(1) > INT_MAX)
        throw py::value_error(where + " has more than " + std::to_string(INT_MAX) +
                              " rows or columns: " + shapeText(argument));

    PixelArray pixels;
    // Already in C order: used where it lies. Otherwise numpy copies it into C order.
    pixels.array = py::array::ensure(argument, py::array::c_style);
    if (!pixels.array) throw py::error_already_set();
    // Taken from the C-ordered array, not from the argument, whose rows may lie apart or in
    // another order, as in a transposed array.
    pixels.data = static_cast<const std::uint8_t*>(pixels.array.data());
    pixels.height = static_cast<int>(argument.shape(0));
    pixels.width = static_cast<int>(argument.shape(1));
    pixels.channels = argument.ndim() == 3 ? 3 : 1;
    return pixels;
}

// Any count but 3 gives two axes, the shape that pixelArgument reports as 1 channel. The pixels
// start uninitialised, so the caller must write every one.
py::array_t<std::uint8_t> newPixelArray(int height, int width, int channels) {
    if (channels == 3) return py::array_t<std::uint8_t>({height, width, 3});
    return py::array_t<std::uint8_t>({height, width});
}

}  // namespace greylab::python
