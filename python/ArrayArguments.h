#pragma once
// The arrays the module takes and gives, as numpy users expect them: uint8 only, (H, W) for
// a grey picture and (H, W, 3) for a colour one in red, green, blue order, row 0 at the
// top. An array whose rows are laid out in C order is read where it lies; any other layout
// is copied into C order first. Anything else is refused with TypeError (not an array, not
// uint8) or ValueError (a wrong shape, no pixels), naming what was expected.

#include <pybind11/numpy.h>

#include <cstdint>

#include "python/LooseArgument.h"

namespace greylab::python {

// What an argument holds: a grey picture, a colour picture, or either.
enum class PixelLayout { Grey, Rgb, GreyOrRgb };

// An argument's pixels, contiguous rows of width × channels bytes each. `array` keeps them
// alive (and is the caller's own array unless it had to be copied into C order).
struct PixelArray {
    pybind11::array array;
    const std::uint8_t* data = nullptr;
    int height = 0;
    int width = 0;
    int channels = 0;  // 1 or 3

    const std::uint8_t* row(int y) const noexcept;
};

// `function` and `parameter` name the argument in messages ("grey() argument 'rgb': ...").
PixelArray pixelArgument(const ArrayArgument& argument, PixelLayout layout, const char* function,
                         const char* parameter);

// A new array for a result: (height, width) uint8, or (height, width, channels) when
// `channels` is 3. Made by numpy, in C order.
pybind11::array_t<std::uint8_t> newPixelArray(int height, int width, int channels);

}  // namespace greylab::python
