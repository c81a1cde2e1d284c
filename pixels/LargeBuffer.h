#pragma once
// A 64-byte aligned block of bytes for pixel rows and matrices, zero-filled unless asked
// otherwise. Large blocks come straight from mmap with transparent huge pages requested,
// so that a 72 MB picture costs a few dozen page faults instead of tens of thousands. A
// large block taken from a pool goes back to it, kept mapped for its owner's next request
// of the same size (BlockPool.h), which then skips the fresh pages and only clears the
// block, or not even that when the caller will write every byte itself. Without a pool a
// large block is mapped and unmapped.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pixels/BlockPool.h"

namespace greylab {

class LargeBuffer {
  public:
    enum class Contents {
        Zeroed,       // every byte 0
        Unspecified,  // for a caller that writes every byte before reading any
    };

    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be obtained. A large block comes from
    // `pool` when it keeps one of the size, and goes back to it while the pool lasts.
    explicit LargeBuffer(std::size_t bytes, Contents contents = Contents::Zeroed,
                         BlockPool* pool = nullptr);
    ~LargeBuffer();

    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // A buffer of `bytes` whose block comes from, and goes back to, the pool this one's
    // goes back to, if any: a copy kept by the same owner.
    LargeBuffer alike(std::size_t bytes, Contents contents = Contents::Zeroed) const;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

  private:
    LargeBuffer(std::size_t bytes, Contents contents, std::weak_ptr<detail::KeptBlocks> pool);
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::weak_ptr<detail::KeptBlocks> pool_;  // where a mapped block goes back, if anywhere
};

}  // namespace greylab
