#pragma once
// The whole-picture path's last step: the result bitmap written in the output's format,
// to a file (picturefiles/AnyPictureFile.h) or to standard output.

#include "batch/OutputPaths.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::batch {

// To standard output only once the picture is complete.
void savePicture(const TBitmap& bitmap, const OutputTarget& target, PictureFormat format,
                 int jpegQuality);

}  // namespace greylab::batch
