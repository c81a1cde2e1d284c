#pragma once
// A bitmap as the bytes of a BMP file and back: formats' BMP codec working on the bitmap's
// own picture (decoded rows become the bitmap's rows, no copy), its failures turned into
// the platform's exceptions with their messages (see FormatFailures.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/graphics/TBitmap.h"

namespace greylab {

// Zero bytes give an empty bitmap; 1 to 13 bytes fail with EReadError "Stream read error";
// damage fails with EInvalidGraphic "Bitmap image is not valid[: what is wrong]".
TBitmap decodeBmp(std::span<const std::uint8_t> file);

// The file image of a bitmap in its own depth and header form; an empty bitmap gives no
// bytes. EInvalidGraphicOperation when the file would pass the format's 4 GiB limit, found
// before any row is reached.
std::vector<std::uint8_t> encodeBmp(const TBitmap& bitmap);

// The same bytes handed to `write` in pieces: the headers, then blocks of whole rows of
// about `blockBytes`. Nothing is handed over before the size checks have passed.
void encodeBmpBlocks(const TBitmap& bitmap, std::size_t blockBytes,
                     const std::function<void(std::span<const std::uint8_t>)>& write);
// The same in the blocks the windows' save writes.
void encodeBmpBlocks(const TBitmap& bitmap,
                     const std::function<void(std::span<const std::uint8_t>)>& write);

}  // namespace greylab
