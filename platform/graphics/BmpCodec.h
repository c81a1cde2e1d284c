#pragma once
// The BMP codec. Reading accepts 1, 4, 8, 16, 24 and 32 bits per pixel, the 12-byte core
// header and the 40-byte header with its longer successors, bottom-up and top-down rows,
// uncompressed, RLE4, RLE8 and bit-field files, and keeps the file's depth and header form.
// Every size is checked against the file before anything is allocated. Writing emits the
// bitmap in its own depth and header form, rows bottom-up.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/graphics/TBitmap.h"

namespace greylab {

// Pictures above this many pixels are refused, whatever the file claims.
inline constexpr std::uint64_t kMaxBmpPixels = std::uint64_t{1} << 28;

// Decodes a whole file held in memory. Zero bytes give an empty bitmap; 1 to 13 bytes fail
// with EReadError "Stream read error"; a file that does not begin with "BM" fails with
// EInvalidGraphic "Bitmap image is not valid"; other damage fails with EInvalidGraphic and a
// message that says what is wrong.
TBitmap decodeBmp(std::span<const std::uint8_t> file);

// The file image of a bitmap; an empty bitmap gives no bytes at all. Fails with
// EInvalidGraphicOperation when the file would pass the format's 4 GiB limit.
std::vector<std::uint8_t> encodeBmp(const TBitmap& bitmap);

// Everything before the pixel rows of encodeBmp's file image: the file and information
// headers, masks and colour table. The rows are not reached, so a bitmap that was only given
// its shape (and header form, palette, masks) will do. Fails like encodeBmp on a size the
// format cannot hold.
std::vector<std::uint8_t> encodeBmpHeaders(const TBitmap& bitmap);

// The same bytes handed to `write` in pieces: the headers and colour table, then blocks of
// whole rows of about `blockBytes` each, so that a big picture is written out without a
// second copy of it in memory. Nothing is handed over before the size checks have passed.
void encodeBmpBlocks(const TBitmap& bitmap, std::size_t blockBytes,
                     const std::function<void(std::span<const std::uint8_t>)>& write);

}  // namespace greylab
