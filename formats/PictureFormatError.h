#pragma once
// The one exception the format library throws for a file it cannot read or a picture it
// cannot write. Its text is a single line ready to show to the user as it stands: for the
// format libraries' files it opens with the format's name ("PNG: file is truncated"); the
// BMP codec and the file helpers keep the texts greylab has always shown ("Bitmap image is
// not valid: …", "Stream read error", "Cannot create file …"). Its kind says what went
// wrong, so that a caller with exception classes of its own can map each kind to one.

#include <string>
#include <utility>

#include "formats/PictureFormat.h"
#include "pixels/Failure.h"

namespace greylab::formats {

class PictureFormatError : public Failure {
  public:
    enum class Kind {
        Invalid,       // the content cannot be decoded (damage, an unknown format, too large)
        ReadError,     // reading failed, or a file too short to hold even a header
        WriteError,    // writing, syncing or replacing the target failed
        CannotOpen,    // a file to read cannot be opened
        CannotCreate,  // a file to write cannot be created
        TooLarge,      // a picture the format cannot hold when writing
        OutOfMemory,   // the memory for the picture could not be had
    };

    explicit PictureFormatError(std::string message, Kind kind = Kind::Invalid)
        : Failure(std::move(message)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

  private:
    Kind kind_;
};

// Throws "<format name>: <reason>".
[[noreturn]] void failPicture(PictureFormat format, const std::string& reason);

// "Stream read error" (Kind::ReadError): a read that failed, or a file too short to hold
// even a header.
[[noreturn]] void failStreamRead();
// "Stream write error" (Kind::WriteError): a write, sync or replacement that failed.
[[noreturn]] void failStreamWrite();

// Refuses a file a reader does not take, telling the user what it is instead: an empty
// file, bytes of no known format, or a known format (`format`) with `whyNot`.
[[noreturn]] void refusePicture(PictureFormat format, bool empty, const std::string& whyNot);

}  // namespace greylab::formats
