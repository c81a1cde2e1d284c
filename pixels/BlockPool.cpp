#include "pixels/BlockPool.h"

#include <sys/mman.h>

#include <iterator>

#include "pixels/detail/KeptBlocks.h"

namespace greylab {

BlockPool::BlockPool(std::size_t limitBytes)
    : kept_(std::make_shared<detail::KeptBlocks>(limitBytes, kMaxBlocks)) {}

BlockPool::~BlockPool() = default;
BlockPool::BlockPool(BlockPool&&) noexcept = default;
BlockPool& BlockPool::operator=(BlockPool&&) noexcept = default;

std::size_t BlockPool::keptBytes() const { return kept_ ? kept_->keptBytes() : 0; }

namespace detail {

// Room for every block up front: keep() runs inside LargeBuffer's noexcept release.
KeptBlocks::KeptBlocks(std::size_t limitBytes, std::size_t maxBlocks)
    : limit_(limitBytes), maxBlocks_(maxBlocks) {
    blocks_.reserve(maxBlocks_);
}

KeptBlocks::~KeptBlocks() {
    for (const Block& block : blocks_) munmap(block.address, block.bytes);
}

template <typename TooMany>
void KeptBlocks::releaseOldestWhile(TooMany tooMany) {
    while (!blocks_.empty() && tooMany()) {
        munmap(blocks_.front().address, blocks_.front().bytes);
        keptBytes_ -= blocks_.front().bytes;
        blocks_.erase(blocks_.begin());
    }
}

void* KeptBlocks::take(std::size_t mappedBytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The most recently kept first: its pages are the likeliest to be still warm.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->bytes == mappedBytes) {
            void* const address = it->address;
            keptBytes_ -= it->bytes;
            blocks_.erase(std::next(it).base());
            return address;
        }
    // The block about to be mapped will most likely come back here; the memory held at
    // once stays near the limit rather than twice it.
    releaseOldestWhile([&] { return keptBytes_ + mappedBytes > limit_; });
    return nullptr;
}

bool KeptBlocks::keep(void* block, std::size_t mappedBytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (mappedBytes > limit_ || maxBlocks_ == 0) return false;
    releaseOldestWhile(
        [&] { return keptBytes_ + mappedBytes > limit_ || blocks_.size() >= maxBlocks_; });
    blocks_.push_back({block, mappedBytes});
    keptBytes_ += mappedBytes;
    return true;
}

std::size_t KeptBlocks::keptBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

}  // namespace detail

}  // namespace greylab
