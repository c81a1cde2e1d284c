/*
 * Runs a libjxl decoder whose allocations are charged to a byte budget, and turns its failures
 * into exceptions. The allocation hooks and the session share one counter. A refused request sets
 * a flag there, which later tells an exhausted budget from damaged data or a failed malloc.
 */
#include "formats/jxl/JxlSession.h"

#include <cstdlib>
#include <new>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"

namespace greylab::formats::detail {
namespace {

// Each block carries its size in front, kept at malloc's alignment.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* countedAlloc(void* opaque, std::size_t size) {
    auto* memory = static_cast<CountedMemory*>(opaque);
    // Subtracting instead of adding keeps a huge size from wrapping round. With limit 100, used 40
    // and a 16-byte header, a request for 50 fits the 60 left but leaves only 10, so it is
    // refused.
    if (size > memory->limit - memory->used || memory->limit - memory->used - size < kBlockHeader) {
        memory->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size + kBlockHeader;
    memory->used += size + kBlockHeader;
    return block + kBlockHeader;
}

void countedFree(void* opaque, void* address) {
    if (address == nullptr) return;
    auto* memory = static_cast<CountedMemory*>(opaque);
    unsigned char* block = static_cast<unsigned char*>(address) - kBlockHeader;
    memory->used -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

JxlSession::JxlSession(std::span<const std::uint8_t> file, int events, std::size_t memoryLimit)
    : memory_(std::make_unique<CountedMemory>()) {
    memory_->limit = memoryLimit;
    const JxlMemoryManager manager{memory_.get(), countedAlloc, countedFree};
    decoder_.reset(JxlDecoderCreate(&manager));
    if (!decoder_) {
        if (memory_->refused) failMemoryLimit(kJxl, memory_->limit);
        throw std::bad_alloc();
    }
    if (JxlDecoderSubscribeEvents(decoder_.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder_.get(), file.data(), file.size()) != JXL_DEC_SUCCESS)
        throw std::bad_alloc();
}

// Members go in reverse order of declaration, so the decoder frees its blocks through countedFree
// while the counter still exists.
JxlSession::~JxlSession() = default;

void JxlSession::fail(JxlDecoderStatus status) const {
    switch (status) {
        case JXL_DEC_SUCCESS:
            failPicture(kJxl, "no picture in the file");
        case JXL_DEC_NEED_MORE_INPUT:
            failTruncated(kJxl);
        case JXL_DEC_ERROR:
            // The flag is never cleared, so one refusal makes any later error count as the memory
            // limit.
            if (memory_->refused) failMemoryLimit(kJxl, memory_->limit);
            failInvalid(kJxl, "its compressed picture data is damaged");
        default:
            failInvalid(kJxl);
    }
}

}  // namespace greylab::formats::detail
