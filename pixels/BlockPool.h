#pragma once
// Large blocks given back by one owner's buffers (the windows' working state, a
// greylab-batch worker, a Python call), kept mapped for that owner's next request of the
// same size: the next picture or preview of a size just used then costs no fresh pages
// (no page faults, no clearing by the kernel). Owners never share a pool, so parallel
// workers cannot evict each other's blocks, and whatever a pool keeps goes back to the
// system when its owner goes.
//
// A pool keeps at most kMaxBlocks blocks and its limit in bytes, the oldest going first.
// A request it cannot serve leaves the other sizes kept, but makes room for the block it
// maps instead: what is kept plus that block stays within the limit.

#include <cstddef>
#include <memory>

namespace greylab {

namespace detail {
class KeptBlocks;
}

class BlockPool {
  public:
    static constexpr std::size_t kDefaultLimit = std::size_t{512} << 20;
    static constexpr std::size_t kMaxBlocks = 8;

    // 0 keeps nothing.
    explicit BlockPool(std::size_t limitBytes = kDefaultLimit);
    // Unmaps every kept block. Blocks still in use then are unmapped when given back.
    ~BlockPool();

    BlockPool(BlockPool&&) noexcept;
    BlockPool& operator=(BlockPool&&) noexcept;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // The bytes of given-back blocks kept now.
    std::size_t keptBytes() const;

  private:
    friend class LargeBuffer;
    std::shared_ptr<detail::KeptBlocks> kept_;
};

}  // namespace greylab
