/*
 * Holds one private mapping from construction to destruction, with MAP_FAILED as the mark of
 * having none.
 */
#include "formats/detail/MappedFile.h"

#include <sys/mman.h>

namespace greylab::formats::detail {

// mmap refuses a length of zero, so an empty file counts as not mapped.
MappedFile::MappedFile(int fd, std::size_t size)
    : size_(size),
      data_(size == 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)) {}

MappedFile::~MappedFile() {
    if (data_ != MAP_FAILED) ::munmap(data_, size_);
}

bool MappedFile::mapped() const noexcept { return data_ != MAP_FAILED; }

std::span<const std::uint8_t> MappedFile::bytes() const noexcept {
    if (!mapped()) return {};
    return {static_cast<const std::uint8_t*>(data_), size_};
}

}  // namespace greylab::formats::detail
