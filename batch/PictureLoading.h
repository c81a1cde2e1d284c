#pragma once
// An input read whole into a bitmap: a named file as every greylab program but the windows
// opens one (picturefiles/AnyPictureFile.h), or standard input by its content.

#include <string>

#include "picturefiles/AnyPictureFile.h"

namespace greylab::batch {

// kStandardStream ("-") reads standard input to its end; any other input is a file name,
// whose bytes and BMP pixels come from `blocks` when given.
LoadedPicture loadPicture(const std::string& input, BlockPool* blocks = nullptr);

}  // namespace greylab::batch
