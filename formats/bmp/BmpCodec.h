#pragma once
// The BMP codec. Reading accepts 1, 4, 8, 16, 24 and 32 bits per pixel, the 12-byte core
// header and the 40-byte header with its longer successors, bottom-up and top-down rows,
// uncompressed, RLE4, RLE8 and bit-field files, and keeps the file's depth and header form.
// Every size is checked against the file before anything is allocated. Writing emits the
// picture in its own depth and header form, rows bottom-up. Failures are
// PictureFormatError, with the texts greylab has always shown for BMP files.
// This header is the codec as the rest of formats/ and the platform's graphics reach it:
// with it come the picture type, the row reader and the streamed writer. The folder's
// other headers are the codec's own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/DecodeOptions.h"
#include "formats/bmp/BmpPicture.h"          // IWYU pragma: export
#include "formats/bmp/BmpRowReader.h"        // IWYU pragma: export
#include "formats/bmp/StreamingBmpWriter.h"  // IWYU pragma: export

namespace greylab::formats {

// Decodes a whole file held in memory, rows straight into the picture's own. Zero bytes
// give an empty picture; 1 to 13 bytes fail with Kind::ReadError "Stream read error"; a
// file that does not begin with "BM" fails with Kind::Invalid "Bitmap image is not valid";
// other damage, and a picture above options.maxPixels, fail with Kind::Invalid and a
// message that says what is wrong ("Bitmap image is not valid: …"); memory that cannot be
// had with Kind::OutOfMemory.
BmpPicture decodeBmp(std::span<const std::uint8_t> file, const DecodeOptions& options = {});

// The file image of a picture; an empty picture gives no bytes at all. Fails with
// Kind::TooLarge "Bitmap is too large to be saved as a BMP file" when the file would pass
// the format's 4 GiB limit.
std::vector<std::uint8_t> encodeBmp(const BmpPicture& picture);

// Everything before the pixel rows of encodeBmp's file image: the file and information
// headers, masks and colour table. The rows are not reached, so a picture that was only
// given its shape (and header form, palette, masks) will do. Fails like encodeBmp on a size
// the format cannot hold.
std::vector<std::uint8_t> encodeBmpHeaders(const BmpPicture& picture);

// The block size of every BMP file greylab writes: few system calls, and no second copy of
// a big picture.
inline constexpr std::size_t kBmpWriteBlockBytes = std::size_t{8} << 20;

// The same bytes handed to `write` in pieces: the headers and colour table, then blocks of
// whole rows of about `blockBytes` each, so that a big picture is written out without a
// second copy of it in memory. Nothing is handed over before the size checks have passed.
void encodeBmpBlocks(const BmpPicture& picture, std::size_t blockBytes,
                     const std::function<void(std::span<const std::uint8_t>)>& write);

}  // namespace greylab::formats
