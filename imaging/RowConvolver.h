#pragma once
// One output row of the convolution, out[1 … width − 2], by the vector kernels where the
// mask has a shape they take and by the rule in extended precision otherwise. The mask is
// classified once, when the convolver is made.

#include <cstdint>

#include "imaging/MaskClass.h"

namespace greylab {

class RowConvolver {
  public:
    // `mask` must outlive the convolver.
    RowConvolver(const float mask[9], bool timesNine);

    // `width` is at least 3; `out` is none of the three source rows.
    void operator()(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down,
                    int width, std::uint8_t* out) const;

  private:
    MaskClass kind_;
    const float* mask_;
    bool timesNine_;
};

}  // namespace greylab
