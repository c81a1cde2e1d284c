#pragma once
// The whole-picture path's last step: the result bitmap written in the output's format.

#include "batch/OutputPaths.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::batch {

// BMP as the windows' save writes it (the bitmap's own depth and header form); PNG, JPEG,
// TIFF and PNM by the format library from 24-bit rows, with one grey channel (PGM for
// PNM) when every pixel's three channels are equal. To a file through a temporary file, or
// to standard output once the picture is complete.
void savePicture(const TBitmap& bitmap, const OutputTarget& target, PictureFormat format,
                 int jpegQuality);

}  // namespace greylab::batch
