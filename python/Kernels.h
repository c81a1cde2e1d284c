#pragma once
// The module's kernels over numpy's memory: rows given as a pointer to the first of
// `height` contiguous rows. Each runs the very row functions the windows' steps run (the
// grey rule, binarisation, the FilterRows stage with the mask record's weights and ×9
// rule), so its result is the step's, byte for byte. They touch no Python object: the
// module calls them with the interpreter's lock released.
//
// The steps themselves work on a bitmap and a grey matrix that own their memory; reaching
// them would mean copying every argument in and every result out. The row functions take
// any rows, so the arrays are read and written where they lie.

#include <cstdint>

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

}  // namespace greylab::python
