#pragma once
// A regular file mapped read-only, so that a header parser can check every declared
// length against the whole file while only the pages it looks at are read: the pixels
// stay on disk, untouched.

#include <cstddef>
#include <cstdint>
#include <span>

namespace greylab::formats::detail {

class MappedFile {
  public:
    // `size` bytes from the start of the descriptor's file; mapped() tells whether it worked.
    MappedFile(int fd, std::size_t size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool mapped() const noexcept;
    std::span<const std::uint8_t> bytes() const noexcept;

  private:
    std::size_t size_;
    void* data_;
};

}  // namespace greylab::formats::detail
