/*
 * Builds and throws the library's picture errors, so that callers share one wording for each
 * failure.
 */
#include "formats/PictureFormatError.h"

namespace greylab::formats {

void failPicture(PictureFormat format, const std::string& reason) {
    throw PictureFormatError(std::string(formatName(format)) + ": " + reason);
}

void failStreamRead() {
    throw PictureFormatError("Stream read error", PictureFormatError::Kind::ReadError);
}

void failStreamWrite() {
    throw PictureFormatError("Stream write error", PictureFormatError::Kind::WriteError);
}

void refusePicture(PictureFormat format, bool empty, const std::string& whyNot) {
    // Emptiness is tested first, since no bytes also detect as Unknown and would otherwise be
    // refused as an unrecognised file.
    if (empty) failPicture(PictureFormat::Unknown, "file is empty");
    if (format == PictureFormat::Unknown) failPicture(format, notAPictureReason());
    failPicture(format, whyNot);
}

}  // namespace greylab::formats
