/*
 * Follows the file's bytes as a state machine: see() takes what it can of the current part, and
 * partDone() moves on from the signature through each chunk's header, data and checksum. left_ and
 * field_ carry over between calls, so a part may be split anywhere. The first IDAT ends the watch
 * for good.
 */
#include "formats/png/PngExifChunk.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "formats/detail/ExifOrientation.h"

namespace greylab::formats::detail {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

}  // namespace

void PngExifChunk::see(const std::uint8_t* bytes, std::size_t size) noexcept {
    while (size > 0 && part_ != Part::Done) {
        // At most a gigabyte at a time, which zlib's checksum takes in one call.
        const auto n = std::size_t(std::min<std::uint64_t>({left_, size, std::uint64_t{1} << 30}));
        if (part_ == Part::Header || part_ == Part::Checksum) {
            const std::size_t fieldBytes = part_ == Part::Header ? 8 : 4;
            // fieldBytes - left_ is what has already come: with 3 of a header's 8 bytes in, left_
            // is 5 and the next go to field_ + 3.
            std::memcpy(field_ + (fieldBytes - left_), bytes, n);
        } else if (part_ == Part::Data && keeping_) {
            checksum_ = crc32(checksum_, bytes, uInt(n));
            // The checksum takes all n bytes, the payload only those below the cap, so a longer
            // chunk can still match.
            const std::size_t kept = std::min(n, kExifBlockCap - payload_.size());
            try {
                payload_.insert(payload_.end(), bytes, bytes + kept);
            } catch (...) {  // no memory for it: the chunk is not used
                // seen_ stays set and whole_ false, so payload() stays empty and no later eXIf is
                // tried.
                keeping_ = false;
                payload_.clear();
            }
        }
        bytes += n;
        size -= n;
        left_ -= n;
        if (left_ == 0) partDone();
    }
}

void PngExifChunk::partDone() {
    switch (part_) {
        case Part::Signature:
            part_ = Part::Header;
            left_ = 8;
            return;
        case Part::Header: {
            const std::uint8_t* type = field_ + 4;
            if (std::memcmp(type, "IDAT", 4) == 0) {
                part_ = Part::Done;
                return;
            }
            keeping_ = !seen_ && std::memcmp(type, "eXIf", 4) == 0;
            if (keeping_) {
                seen_ = true;
                checksum_ = crc32(crc32(0, nullptr, 0), type, 4);
            }
            part_ = Part::Data;
            left_ = bigEndian32(field_);
            // An empty chunk goes straight on to its checksum, with left_ at 4.
            if (left_ == 0) partDone();
            return;
        }
        case Part::Data:
            part_ = Part::Checksum;
            left_ = 4;
            return;
        case Part::Checksum:
            // Skipped chunks leave whole_ as the kept one set it.
            if (keeping_) whole_ = bigEndian32(field_) == checksum_;
            keeping_ = false;
            part_ = Part::Header;
            left_ = 8;
            return;
        case Part::Done:
            return;
    }
}

std::span<const std::uint8_t> PngExifChunk::payload() const {
    if (!whole_) return {};
    return payload_;
}

}  // namespace greylab::formats::detail
