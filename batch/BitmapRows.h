#pragma once
// A bitmap's rows as 24-bit blue, green, red, whatever its depth, for the formats that are
// written from such rows. Other depths come out as the windows show them: palette colours
// (black for an index past the table), channels scaled from their masks, alpha ignored.

#include <cstdint>
#include <vector>

#include "platform/graphics/TBitmap.h"

namespace greylab::batch {

class BgrRowsOf {
  public:
    explicit BgrRowsOf(const TBitmap& bitmap);
    // Row y (0 = top): the bitmap's own row when it is 24-bit, otherwise a converted copy
    // valid until the next call.
    const std::uint8_t* row(int y);

  private:
    const TBitmap& bitmap_;
    ColorMasks masks_;
    std::vector<std::uint8_t> converted_;
};

}  // namespace greylab::batch
