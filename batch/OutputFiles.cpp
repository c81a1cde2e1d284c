/*
 * Gathers appended bytes into pieces that go to standard output; finish() comes last, to flush
 * what is still gathered.
 */
#include "batch/OutputFiles.h"

#include <unistd.h>

namespace greylab::batch {

StandardOutput::StandardOutput()
    : pieces_(
          [](std::span<const std::uint8_t> bytes) { formats::writeAll(STDOUT_FILENO, bytes); }) {}

void StandardOutput::append(const std::uint8_t* bytes, std::size_t size) {
    pieces_.append(bytes, size);
}

void StandardOutput::finish() { pieces_.flush(); }

}  // namespace greylab::batch
