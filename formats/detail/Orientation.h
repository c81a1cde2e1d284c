#pragma once
// Puts a picture stored sideways or mirrored upright while it is decoded: each stored row
// is written straight to where it belongs in the caller's rows, so turning a phone photo
// costs no second copy of the picture. Orientations are the EXIF values 1 to 8.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/RowSink.h"

namespace greylab::formats::detail {

// Orientations 5 to 8 swap width and height.
bool swapsSides(int orientation);

// Mirrors a row of `width` pixels (blue, green, red) left to right in place.
void mirrorRow(std::uint8_t* bgr, std::size_t width);

class OrientedRows {
  public:
    // Asks the sink for every destination row at once; the sink must already be started
    // with the upright size.
    OrientedRows(RowSink& sink, int storedWidth, int storedHeight, int orientation);
    // Places stored row `y` (blue, green, red) where the orientation puts it.
    void put(int y, const std::uint8_t* bgr);

  private:
    int width_;
    int height_;
    int orientation_;
    std::vector<std::uint8_t*> rows_;
};

}  // namespace greylab::formats::detail
