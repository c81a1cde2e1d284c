#pragma once
// An input read whole into a bitmap, the way greylab-batch has always opened a BMP file
// and, for every other picture, by its content.

#include <string>

#include "formats/PictureFormat.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::batch {

struct LoadedPicture {
    TBitmap bitmap;
    formats::PictureFormat format = formats::PictureFormat::Bmp;  // the file's own format
};

// Whether a name ends in ".bmp" in any case: such a file is opened exactly as the windows
// open it, whatever it holds.
bool namedAsBmp(const std::string& path);

// A name ending in ".bmp": the windows' open (loadPictureFile), with its messages. Any
// other name, and "-" for standard input: the format told by the content, BMP by greylab's
// codec, PNG, JPEG, TIFF and PNM by the format library into a 24-bit bitmap.
LoadedPicture loadPicture(const std::string& input);

}  // namespace greylab::batch
