#pragma once
// The filter libpng's writer picks for a row when it may use all five: the one whose
// filtered bytes, read as signed, have the least sum of magnitudes, the earlier of equal
// ones in the order none, sub, up, average, Paeth. libpng tries each filter in turn, one
// byte at a time; this measures all five in one vectorised pass, so that libpng need only
// apply the one chosen.

#include <cstddef>
#include <cstdint>

namespace greylab::formats::detail {

// The filter's type value (0 none, 1 sub, 2 up, 3 average, 4 Paeth) for `row` of
// `rowBytes` samples, `pixelBytes` of them a pixel, below `previous` (zeros for the first
// row).
int chooseAdaptivePngFilter(const std::uint8_t* row, const std::uint8_t* previous,
                            std::size_t rowBytes, std::size_t pixelBytes);

}  // namespace greylab::formats::detail
