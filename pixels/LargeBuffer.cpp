/*
 * Obtains and returns blocks by two routes split at kMapThreshold: page mappings, which may pass
 * through a pool, and aligned heap memory. The mapped_ flag records the route so that release()
 * undoes the right one. The pool is held weakly and locked only around take() and keep(), so a
 * buffer never extends its life beyond those calls.
 */
#include "pixels/LargeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "pixels/detail/KeptBlocks.h"

namespace greylab {

namespace {

// Below this, the C library's allocator is cheaper than a mapping of its own.
constexpr std::size_t kMapThreshold = 1u << 20;
constexpr std::size_t kAlignment = 64;

// Mappings are whole pages; blocks are matched for reuse by this length.
std::size_t mappedLength(std::size_t bytes) {
    // With 4096-byte pages, 1,048,577 bytes become 257 pages, or 1,052,672 bytes.
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes, Contents contents, BlockPool* pool)
    : LargeBuffer(bytes, contents,
                  pool != nullptr ? std::weak_ptr<detail::KeptBlocks>(pool->kept_)
                                  : std::weak_ptr<detail::KeptBlocks>()) {}

// pool_ is set only for mapped blocks, so a buffer below the threshold passes no pool on, even if
// it was built with one.
LargeBuffer LargeBuffer::alike(std::size_t bytes, Contents contents) const {
    return LargeBuffer(bytes, contents, pool_);
}

LargeBuffer::LargeBuffer(std::size_t bytes, Contents contents,
                         std::weak_ptr<detail::KeptBlocks> pool)
    : size_(bytes) {
    // An empty buffer keeps a null data_, which release() takes as nothing to free.
    if (bytes == 0) return;
    if (bytes >= kMapThreshold) {
        const std::size_t length = mappedLength(bytes);
        // Remembered even when the pool has no block to offer, so that a freshly mapped one can go
        // there on release.
        pool_ = std::move(pool);
        const std::shared_ptr<detail::KeptBlocks> kept = pool_.lock();
        if (void* block = kept ? kept->take(length) : nullptr) {
            data_ = static_cast<std::uint8_t*>(block);
            mapped_ = true;
            // A reused block still holds its last owner's bytes. Only the requested bytes are
            // cleared, not the rest of the last page.
            if (contents == Contents::Zeroed) std::memset(data_, 0, bytes);
            return;
        }
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        // This is only advice to the kernel; the mapping works without it, so the result is not
        // checked.
        madvise(p, length, MADV_HUGEPAGE);
#endif
        data_ = static_cast<std::uint8_t*>(p);  // fresh pages read as zero
        mapped_ = true;
        return;
    }
    // aligned_alloc expects a size that is a multiple of the alignment: 100 bytes become 128.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(p);
    if (contents == Contents::Zeroed) std::memset(data_, 0, rounded);
}

LargeBuffer::~LargeBuffer() { release(); }

// The source is left empty, so its destructor cannot give the same block back twice.
LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      pool_(std::move(other.pool_)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        // The old block goes back first, while size_, mapped_ and pool_ still describe it.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        pool_ = std::move(other.pool_);
    }
    return *this;
}

void LargeBuffer::release() noexcept {
    if (data_ == nullptr) return;
    if (mapped_) {
        // The length is worked out again from size_, so size_ must stay as it was at allocation
        // for the pool and munmap to get the true length.
        const std::size_t length = mappedLength(size_);
        const std::shared_ptr<detail::KeptBlocks> kept = pool_.lock();
        // Once keep() returns true the block belongs to the pool and may already be in use
        // elsewhere, so it must not be touched again.
        if (!kept || !kept->keep(data_, length)) munmap(data_, length);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    pool_.reset();
}

}  // namespace greylab
