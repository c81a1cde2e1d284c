#pragma once
// A 64-byte aligned block of bytes for pixel rows and matrices, zero-filled unless asked
// otherwise. Large blocks come straight from mmap with transparent huge pages requested,
// so that a 72 MB picture costs a few dozen page faults instead of tens of thousands; a
// large block given back is kept mapped for the next request of the same size (see
// MappingCache.h), which then skips the fresh pages and only clears the block, or not even
// that when the caller will write every byte itself.

#include <cstddef>
#include <cstdint>

namespace greylab {

class LargeBuffer {
  public:
    enum class Contents {
        Zeroed,       // every byte 0
        Unspecified,  // for a caller that writes every byte before reading any
    };

    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be obtained.
    explicit LargeBuffer(std::size_t bytes, Contents contents = Contents::Zeroed);
    ~LargeBuffer();

    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // The bytes of given-back large blocks kept for reuse at most (0: none), and now.
    static void setReuseLimit(std::size_t bytes);
    static std::size_t reuseLimit();
    static std::size_t reusableBytes();

  private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace greylab
