#pragma once
// Picture files exactly as greylab-batch reads and writes them, through the functions it
// calls itself.

#include <optional>
#include <string>
#include <string_view>

#include "formats/PictureFormat.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::python {

// A file read as greylab-batch reads an input: a name ending in .bmp as the windows open it
// (at the file's own depth), any other by its content, with the tool's formats, conversions,
// limits and failures. A path is always a file: "-" is the file of that name, not standard
// input.
TBitmap readPictureFile(const std::string& path);

// The format a --format name chooses (bmp, png, jpeg, jpg, tiff, tif, pgm, ppm, pnm, in any
// case); nothing for another name.
std::optional<formats::PictureFormat> formatNamed(std::string_view name);
// The names for messages: "bmp, png, jpeg, tiff, pgm, ppm or pnm".
const char* formatNames();
// The format greylab-batch writes under `path` without --format: told by the extension,
// BMP for any other name.
formats::PictureFormat formatForPath(const std::string& path);

// `bitmap` written under exactly `path` in `format`, as greylab-batch writes a result: a
// temporary file beside it that replaces it once complete, grey pictures with one channel
// where the format has that.
void writePictureFile(const TBitmap& bitmap, const std::string& path, formats::PictureFormat format,
                      int jpegQuality);

}  // namespace greylab::python
