#pragma once
// A bitmap's rows as 24-bit blue, green, red, whatever its depth: what a view paints and
// what the formats written from such rows take. Other depths than 24 bits come out as
// palette colours (black for an index past the table) or as channels scaled from their
// masks (alpha ignored).

#include <cstdint>
#include <vector>

#include "platform/graphics/TBitmap.h"

namespace greylab {

class BgrRowsOf {
  public:
    // `width`: how many pixels of each row are wanted, from the left (all when negative).
    explicit BgrRowsOf(const TBitmap& bitmap, int width = -1);
    // Row y (0 = top): the bitmap's own row when it is 24-bit, otherwise a converted copy
    // of its first pixels, valid until the next call.
    const std::uint8_t* row(int y);

  private:
    const TBitmap& bitmap_;
    ColorMasks masks_;
    std::vector<std::uint8_t> converted_;
};

}  // namespace greylab
