#pragma once
// The blocks a BlockPool keeps. Buffers hold it weakly, so that a block given back after
// its pool has gone is simply unmapped. Internal to BlockPool and LargeBuffer; safe to use
// from several threads, since a buffer may be given back on a thread other than its
// owner's.

#include <cstddef>
#include <mutex>
#include <vector>

namespace greylab::detail {

class KeptBlocks {
  public:
    KeptBlocks(std::size_t limitBytes, std::size_t maxBlocks);
    ~KeptBlocks();  // unmaps every kept block

    KeptBlocks(const KeptBlocks&) = delete;
    KeptBlocks& operator=(const KeptBlocks&) = delete;

    // A kept block of exactly `mappedBytes`, its contents whatever its last owner left; or
    // nullptr, and then the oldest blocks go until a new block of that size fits beside the
    // rest.
    void* take(std::size_t mappedBytes);
    // Keeps a block for reuse; false when it does not fit the limit (the caller unmaps it).
    bool keep(void* block, std::size_t mappedBytes);

    std::size_t keptBytes() const;

  private:
    struct Block {
        void* address;
        std::size_t bytes;
    };

    // Unmaps the oldest blocks while `tooMany` holds.
    template <typename TooMany>
    void releaseOldestWhile(TooMany tooMany);

    const std::size_t limit_;
    const std::size_t maxBlocks_;
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;  // oldest first
    std::size_t keptBytes_ = 0;
};

}  // namespace greylab::detail
