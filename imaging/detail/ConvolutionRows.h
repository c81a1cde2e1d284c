#pragma once
// The vector kernels of the convolution (Convolution.h), for the masks that classifyMask
// recognises. Internal to the core.

#include <cstddef>
#include <cstdint>

#include "imaging/MaskClass.h"

namespace greylab {

// One output row: out[j] for 1 ≤ j ≤ width − 2 from the three source rows around it (each
// at least `width` bytes); out[0] and out[width − 1] are not written. `width` is at least 3,
// `out` is none of the source rows, and `mask.shape` is not General.
void convolveRowVectorised(const MaskClass& mask, const std::uint8_t* up, const std::uint8_t* mid,
                           const std::uint8_t* down, std::size_t width, bool timesNine,
                           std::uint8_t* out);

}  // namespace greylab
