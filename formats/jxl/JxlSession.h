#pragma once
// One libjxl decoder over a whole file, with what libjxl allocates through its memory
// manager counted against a limit, and libjxl's failures in the tool's words.

#include <jxl/decode.h>

#include <cstddef>
#include <memory>
#include <span>

#include "formats/PictureFormat.h"

namespace greylab::formats::detail {

inline constexpr PictureFormat kJxl = PictureFormat::Jxl;

// What libjxl allocates through its memory manager. Only its smaller buffers come this way:
// libjxl 0.7 takes its image planes with its own aligned allocator, which no manager
// reaches, so the planes are estimated from the headers before decoding (JxlHeader.h).
struct CountedMemory {
    std::size_t limit = 0;
    std::size_t used = 0;
    bool refused = false;
};

class JxlSession {
  public:
    // A decoder subscribed to `events`, fed the whole file, with the input left open: a
    // file that ends early then asks for more rather than failing like a damaged one.
    JxlSession(std::span<const std::uint8_t> file, int events, std::size_t memoryLimit);
    JxlSession(const JxlSession&) = delete;
    JxlSession& operator=(const JxlSession&) = delete;
    ~JxlSession();

    JxlDecoder* decoder() const { return decoder_.get(); }
    // The limit grows once the picture's size is known.
    void allowMemory(std::size_t limit) { memory_->limit = limit; }
    // Fails with what a status other than an event means: the file ended early, the memory
    // manager refused, or the data is damaged.
    [[noreturn]] void fail(JxlDecoderStatus status) const;

  private:
    struct DecoderDeleter {
        void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
    };
    // Held apart so that its address stays put for libjxl's manager.
    std::unique_ptr<CountedMemory> memory_;
    std::unique_ptr<JxlDecoder, DecoderDeleter> decoder_;
};

}  // namespace greylab::formats::detail
