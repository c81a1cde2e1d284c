#pragma once
// The module's kernels over numpy's memory: rows given as a pointer to the first of
// `height` contiguous rows. Each runs the steps' own row chain (session/RowChain.h) with
// grey values as its output, so its result is the step's, byte for byte, and no 24-bit row
// is made that nobody would read. They touch no Python object: the module calls them with
// the interpreter's lock released. The grey tone and the threshold split a large array's
// rows between the processors, as OpenCV does by default.

#include <cstdint>
#include <functional>

#include "session/StepPlan.h"

namespace greylab::python {

// The grey tone of (height × width) pixels of three bytes each. The grey rule is the plain
// average of the three channels, the same in red, green, blue order as in the bitmap's
// blue, green, red.
void greyOfColour(const std::uint8_t* colour, int height, int width, std::uint8_t* grey);

// Thresholding "ok" at `threshold`: 255 where the grey value reaches it, 0 elsewhere.
void thresholdGrey(const std::uint8_t* grey, int height, int width, std::int32_t threshold,
                   std::uint8_t* binary);

// Filtering "ok" with the mask of list row `maskRow` (0 … 9): the convolution inside, 0 on
// the outermost rows and columns.
void filterGrey(const std::uint8_t* grey, int height, int width, int maskRow,
                std::uint8_t* filtered);

// The steps of `plan` (no refusal, a grey tone run) on `height` colour rows of `width`
// pixels that `readBand(first, count, rgb)` gives a band at a time, top band first, into
// grey rows at `grey`: a file's picture on its way to an array, never held whole.
using ColourBandReader = std::function<void(int first, int count, std::uint8_t* rgb)>;
void runOnColourBands(int height, int width, const StepPlan& plan, const ColourBandReader& readBand,
                      std::uint8_t* grey);

}  // namespace greylab::python
