#pragma once
// The grey write: a grey byte stored into all three bytes of a 24-bit pixel.

#include <cstddef>
#include <cstdint>

#include "imaging/RowStores.h"
#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab {

// One row, vectorised (GreyWriteRow.cpp).
void greyWriteRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                  RowStores stores = RowStores::Cached);

// Every pixel of `target` that `matrix` covers; bounded by both sizes.
void greyWrite(const ByteMatrix& matrix, Bgr24Rows target);

}  // namespace greylab
