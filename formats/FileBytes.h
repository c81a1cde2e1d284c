#pragma once
// Files read whole into memory, in one buffer read with as few calls as the system allows:
// a named file, a descriptor from its start, or a stream (standard input) until its end.
// Failures are PictureFormatError with the texts greylab has always shown: "Cannot open
// file %s" (Kind::CannotOpen), "Stream read error" (Kind::ReadError), "Out of memory"
// (Kind::OutOfMemory).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/FileDescriptor.h"
#include "pixels/LargeBuffer.h"

namespace greylab::formats {

struct FileBytes {
    LargeBuffer buffer;  // only the first `size` bytes are read and used
    std::size_t size = 0;

    std::span<const std::uint8_t> bytes() const { return {buffer.data(), size}; }
};

// Only regular files are pictures: a folder or a device cannot be read as one. A file that
// shrinks meanwhile is read as far as it goes. A large buffer comes from `blocks` when given.
FileBytes readWholeFile(const std::string& path, BlockPool* blocks = nullptr);

// A regular file's bytes from its start, by positioned reads: the descriptor's position
// does not move.
FileBytes readFromStart(int fd);

// Everything until the end of the descriptor (a pipe is fine), from where it stands.
FileBytes readToEnd(int fd);

// Everything until the end of the descriptor, from where it stands, as a regular file to be
// read from its first byte: a duplicate of the descriptor itself when it is a regular file
// standing at its start; otherwise (a pipe, a terminal, a file read part way) a copy in a
// temporary file without a name in $TMPDIR (/tmp when unset), so that input of any size
// comes in without being held in memory and can be read again. Invalid, with nothing read,
// when no temporary file can be made. "Stream read error" when reading fails; a copy that
// cannot be written fails with the system's reason (Kind::ReadError).
FileDescriptor asRegularFile(int fd);

// Fills `to` from the descriptor until it is full or the input ends, from where the
// descriptor stands (`at` < 0) or by positioned reads from `at`; the count of bytes read.
std::size_t readInto(int fd, std::uint8_t* to, std::size_t room, off_t at = -1);

}  // namespace greylab::formats
