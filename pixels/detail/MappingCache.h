#pragma once
// Large blocks that LargeBuffer has given back, kept mapped for the next request of the
// same size: opening a picture of the size just closed then costs no fresh pages (no
// page faults, no clearing by the kernel). Internal to LargeBuffer.
//
// The cache holds one "generation" of sizes: a request of a size it does not hold releases
// everything it keeps, so pictures of another size do not leave dead blocks behind. It is
// also bounded in bytes and in blocks, and safe to use from several threads.

#include <cstddef>
#include <mutex>
#include <vector>

namespace greylab {

class MappingCache {
  public:
    static MappingCache& instance();

    // A kept block of exactly `mappedBytes`, or nullptr (and then every kept block is
    // released). The block's contents are whatever its last owner left.
    void* take(std::size_t mappedBytes);
    // Keeps a block for reuse; false when it does not fit the limits (the caller unmaps it).
    bool keep(void* block, std::size_t mappedBytes);

    void setLimit(std::size_t bytes);  // 0 keeps nothing; lowering it releases blocks
    std::size_t limit() const;
    std::size_t keptBytes() const;

  private:
    MappingCache();

    struct Block {
        void* address;
        std::size_t bytes;
    };
    static constexpr std::size_t kMaxBlocks = 8;

    void releaseAllLocked();

    mutable std::mutex mutex_;
    std::vector<Block> blocks_;
    std::size_t keptBytes_ = 0;
    std::size_t limit_ = std::size_t{512} << 20;
};

}  // namespace greylab
