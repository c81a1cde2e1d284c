#pragma once
// The one exception the format library throws for a file it cannot read or a picture it
// cannot write. Its text is a single line that opens with the format's name
// ("PNG: file is truncated"), ready to show to the user as it stands.

#include <string>

#include "formats/PictureFormat.h"
#include "pixels/Failure.h"

namespace greylab::formats {

class PictureFormatError : public Failure {
    using Failure::Failure;
};

// Throws "<format name>: <reason>".
[[noreturn]] void failPicture(PictureFormat format, const std::string& reason);

// Refuses a file a reader does not take, telling the user what it is instead: an empty
// file, bytes of no known format, or a known format (`format`) with `whyNot`.
[[noreturn]] void refusePicture(PictureFormat format, bool empty, const std::string& whyNot);

}  // namespace greylab::formats
