#pragma once
// A zero-filled, 64-byte aligned block of bytes for pixel rows and matrices.
// Large blocks come straight from mmap with transparent huge pages requested, so that a
// 72 MB picture costs a few thousand page faults instead of tens of thousands.

#include <cstddef>
#include <cstdint>

namespace greylab {

class LargeBuffer {
public:
    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be obtained.
    explicit LargeBuffer(std::size_t bytes);
    ~LargeBuffer();

    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace greylab
