#pragma once
// Pictures between the two orders: the arrays' rows of red, green, blue (or of grey values)
// and the bitmap's 24-bit rows of blue, green, red that the steps and greylab's codecs work
// on. Both directions copy: a bitmap owns its memory, and its rows are padded to a
// multiple of 4 bytes.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/TBitmap.h"
#include "python/ArrayArguments.h"

namespace greylab::python {

// A 24-bit bitmap of the array's pixels; a grey array's values become grey pixels (three
// equal channels), as the grey write makes them.
TBitmap bitmapOfPixels(const PixelArray& pixels);

// Every pixel of `bitmap` in red, green, blue order into `rgb` (height × width × 3 bytes),
// whatever the bitmap's depth: other depths than 24 bits come out as the windows show them.
void copyRgb(const TBitmap& bitmap, std::uint8_t* rgb);

// The same for rows first … first + count − 1 only.
void copyRgbRows(const TBitmap& bitmap, int first, int count, std::uint8_t* rgb);

// Red, green, blue pixels from blue, green, red ones, or the other way round.
void swapRedAndBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t width);

// One row of an array's pixels (`channels` 1: grey values, 3: red, green, blue) as the
// bitmap's blue, green, red, a grey value becoming three equal channels.
void bgrOfPixelRow(const std::uint8_t* from, int channels, std::uint8_t* bgr, std::size_t width);

// The first channel of every pixel of `bitmap` into `grey` (height × width bytes): the
// grey values of a picture whose pixels are grey.
void copyGrey(const TBitmap& bitmap, std::uint8_t* grey);

}  // namespace greylab::python
