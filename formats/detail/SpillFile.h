#pragma once
// Where a reader keeps what its format makes it hold before the rows can come in order (an
// interlaced PNG's passes): a temporary file without a name, in $TMPDIR or /tmp, so that
// the bytes live in the file system's cache rather than in the process, and vanish with
// the descriptor however the process ends. DecodeOptions::maxHeldBytes says when a reader
// uses one.

#include <cstddef>
#include <cstdint>

#include "formats/FileDescriptor.h"
#include "formats/PictureFormat.h"

namespace greylab::formats::detail {

// A new empty file open for reading and writing that has no name (or loses it at once), in
// $TMPDIR or /tmp; -1 with errno set when none can be made.
int createUnnamedFile();

class SpillFile {
  public:
    // Failures are PictureFormatError naming `format` and the system's reason.
    explicit SpillFile(PictureFormat format);
    void write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
    // Bytes written before; a shorter file is a failure.
    void read(std::uint64_t offset, std::uint8_t* to, std::size_t size);

  private:
    PictureFormat format_;
    FileDescriptor file_;
};

}  // namespace greylab::formats::detail
