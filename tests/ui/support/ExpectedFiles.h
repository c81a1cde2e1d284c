#pragma once
// BMP files written byte by byte, independently of the codec, for comparing saved files.

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace greylab::testing {

// A 24-bit file: 40-byte header, no compression, no resolution, rows bottom-up, zero filler.
// `bgr(row, col, channel)` gives the byte of channel 0 (blue), 1 (green) or 2 (red).
QByteArray expectedBmp24(int width, int height,
                         const std::function<std::uint8_t(int, int, int)>& bgr);

// The same with every pixel grey `grey(row, col)` in all three bytes.
QByteArray expectedGreyBmp24(int width, int height,
                             const std::function<std::uint8_t(int, int)>& grey);

}  // namespace greylab::testing
