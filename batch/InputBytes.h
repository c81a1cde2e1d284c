#pragma once
// Inputs read whole into memory: a named file, or standard input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "pixels/LargeBuffer.h"

namespace greylab::batch {

struct InputBytes {
    LargeBuffer buffer;  // only the first `size` bytes are read and used
    std::size_t size = 0;

    std::span<const std::uint8_t> bytes() const { return {buffer.data(), size}; }
};

// Only regular files are pictures. Fails as the windows' open does: "Cannot open file %s",
// "Stream read error", "Out of memory".
InputBytes readInputFile(const std::string& path);

// A regular file's bytes from its start, by positioned reads: the descriptor's position
// does not move. "Stream read error".
InputBytes readFromStart(int fd);

// Everything until the end of standard input (a pipe is fine). "Stream read error".
InputBytes readStandardInput();

}  // namespace greylab::batch
