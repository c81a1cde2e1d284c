/*
 * Keeps returned mappings in one process-wide list, oldest first, for reuse by exact length.
 * take() moves a block out to the caller and keep() moves one in, each adjusting keptBytes_ under
 * the same mutex so that it equals the sum of the listed lengths.
 */
#include "pixels/detail/MappingCache.h"

#include <sys/mman.h>

namespace greylab {

MappingCache& MappingCache::instance() {
    // Never destroyed: buffers in static objects may be released after static destructors
    // have begun to run.
    static MappingCache* const cache = new MappingCache;
    return *cache;
}

// Room for every block up front: keep() runs inside LargeBuffer's noexcept release.
MappingCache::MappingCache() { blocks_.reserve(kMaxBlocks); }

void* MappingCache::take(std::size_t mappedBytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Searches from the newest end.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->bytes == mappedBytes) {
            void* const address = it->address;
            keptBytes_ -= it->bytes;
            // A reverse iterator's base() is one past its element, so the step forward makes the
            // erase hit the block just found.
            blocks_.erase(std::next(it).base());
            return address;
        }
    releaseAllLocked();
    return nullptr;
}

bool MappingCache::keep(void* block, std::size_t mappedBytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Refused before any eviction, so an oversized block does not empty the cache for nothing.
    if (mappedBytes > limit_) return false;
    // Make room by releasing the oldest blocks.
    while (!blocks_.empty() &&
           (keptBytes_ + mappedBytes > limit_ || blocks_.size() >= kMaxBlocks)) {
        munmap(blocks_.front().address, blocks_.front().bytes);
        keptBytes_ -= blocks_.front().bytes;
        blocks_.erase(blocks_.begin());
    }
    blocks_.push_back({block, mappedBytes});
    keptBytes_ += mappedBytes;
    return true;
}

void MappingCache::setLimit(std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytes;
    // No test for an empty list is needed: keptBytes_ is then 0, which cannot exceed the limit.
    while (keptBytes_ > limit_) {
        munmap(blocks_.front().address, blocks_.front().bytes);
        keptBytes_ -= blocks_.front().bytes;
        blocks_.erase(blocks_.begin());
    }
}

std::size_t MappingCache::limit() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
}

std::size_t MappingCache::keptBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

// The caller must already hold mutex_; locking it again here would be undefined for a std::mutex.
void MappingCache::releaseAllLocked() {
    for (const Block& block : blocks_) munmap(block.address, block.bytes);
    blocks_.clear();
    keptBytes_ = 0;
}

}  // namespace greylab
