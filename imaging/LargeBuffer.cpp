/*
 * Obtains zeroed memory in one of two ways and gives it back the same way. Blocks of 1 MiB and
 * more are mapped, smaller ones come from aligned_alloc, and mapped_ records which, because munmap
 * and free cannot stand in for each other. A move hands over all three fields and leaves the
 * source empty.
 */
#include "LargeBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace greylab {

namespace {
// Below this, the C library's allocator is cheaper than a mapping of its own.
constexpr std::size_t kMapThreshold = 1u << 20;
constexpr std::size_t kAlignment = 64;
}  // namespace

LargeBuffer::LargeBuffer(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    if (bytes >= kMapThreshold) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        data_ = static_cast<std::uint8_t*>(p);
        mapped_ = true;
        return;
    }
    // aligned_alloc wants a multiple of the alignment: 100 bytes become 163 / 64 × 64 = 128.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(p);
    // Fresh anonymous mappings read as zero; this memory need not, so it is cleared here.
    for (std::size_t i = 0; i < rounded; ++i) data_[i] = 0;
}

LargeBuffer::~LargeBuffer() { release(); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void LargeBuffer::release() noexcept {
    if (data_ == nullptr) return;
    if (mapped_)
        munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

}  // namespace greylab
