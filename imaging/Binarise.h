#pragma once
// The binarisation rule: white (255) where the grey value reaches the threshold, black (0)
// elsewhere. The threshold is any signed 32-bit value; below 1 everything is white, above
// 255 everything is black.

#include <cstddef>
#include <cstdint>

#include "imaging/RowStores.h"
#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab {

constexpr std::uint8_t binarise(std::uint8_t grey, std::int32_t threshold) {
    return static_cast<std::int32_t>(grey) >= threshold ? 255 : 0;
}

// One row of grey values, binarised into 24-bit pixels. The row kernels are vectorised
// (BinariseRow.cpp).
void binariseRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                 std::int32_t threshold, RowStores stores = RowStores::Cached);

// The same, and the binarised values also replace the grey ones.
void binariseRowInPlace(std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                        std::int32_t threshold, RowStores stores = RowStores::Cached);

// One row of grey values binarised into grey values only (`binary` may be `grey`), for a
// consumer of grey values.
void binariseValuesRow(const std::uint8_t* grey, std::uint8_t* binary, std::size_t width,
                       std::int32_t threshold, RowStores stores = RowStores::Cached);

// Preview: the binarisation of `grey` into `target`, bounded by both sizes.
void binarise(const ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold);

// "ok": binarises `grey` in place and writes it into `target`, bounded by both sizes.
void binariseInPlace(ByteMatrix& grey, Bgr24Rows target, std::int32_t threshold);

}  // namespace greylab
