#pragma once
// A PNG's eXIf chunk, picked out of the file's bytes as libpng reads them: libpng itself
// skips the chunk unread (it would take the chunk's declared length in memory before
// reading a byte of it), so that what is kept is only what the file's bytes have brought,
// and at most kExifBlockCap bytes. Only a chunk before the picture data counts, as browsers
// have it: a reader that streams rows has given rows by the time a later one is read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace greylab::formats::detail {

class PngExifChunk {
  public:
    // The file's next bytes, in order from its signature on, however libpng splits them.
    void see(const std::uint8_t* bytes, std::size_t size) noexcept;
    // The first eXIf chunk's payload (up to kExifBlockCap bytes) once the whole chunk has
    // been seen with a right checksum, before the first IDAT; empty otherwise.
    std::span<const std::uint8_t> payload() const;

  private:
    enum class Part { Signature, Header, Data, Checksum, Done };
    void partDone();

    Part part_ = Part::Signature;
    std::uint64_t left_ = 8;      // bytes still to come of the current part
    std::uint8_t field_[8] = {};  // a chunk's header or checksum, as it comes
    bool keeping_ = false;        // the current chunk is the first eXIf
    bool seen_ = false;           // an eXIf chunk has come (later ones are not used)
    bool whole_ = false;          // ... and it was whole with a right checksum
    unsigned long checksum_ = 0;  // zlib's CRC-32 of the chunk's type and data so far
    std::vector<std::uint8_t> payload_;
};

}  // namespace greylab::formats::detail
