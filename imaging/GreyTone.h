#pragma once
// The grey-value rule and the walks that apply it. The row kernel is vectorised
// (GreyToneRow.cpp).

#include <cstddef>
#include <cstdint>

#include "imaging/RowStores.h"
#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab {

// The plain average of the three channels; the remainder is dropped.
constexpr std::uint8_t greyValue(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return static_cast<std::uint8_t>((blue + green + red) / 3);
}

// One row: grey of each source pixel into `grey` and, as a grey pixel, into `target`.
void greyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, RowStores stores = RowStores::Cached);

// One row: the grey of each source pixel into `grey` only, for a consumer of grey values.
void greyValuesRow(const std::uint8_t* sourceBgr, std::uint8_t* grey, std::size_t width,
                   RowStores stores = RowStores::Cached);

// The whole picture: source → target rows and matrix, bounded by all three sizes. The
// source and the target are distinct pictures.
void greyTone(ConstBgr24Rows source, Bgr24Rows target, ByteMatrix& grey);

// The same with the picture as its own target: each colour pixel is replaced by its grey.
void greyToneInPlace(Bgr24Rows picture, ByteMatrix& grey);

}  // namespace greylab
