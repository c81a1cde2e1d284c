/*
 * Steps from box to box by adding each declared size to the offset, reading only headers and never
 * looking inside a payload.
 */
#include "formats/detail/IsoBoxes.h"

#include "formats/detail/DecodeFailure.h"

namespace greylab::formats::detail {
namespace {

std::uint64_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

}  // namespace

void checkTopLevelBoxes(PictureFormat format, std::span<const std::uint8_t> file) {
    std::uint64_t at = 0;
    while (at < file.size()) {
        const std::uint64_t left = file.size() - at;
        if (left < 8) failTruncated(format);
        std::uint64_t size = bigEndian(file.data() + at, 4);
        std::uint64_t header = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (left < 16) failTruncated(format);
            size = bigEndian(file.data() + at + 8, 8);
            header = 16;
        } else if (size == 0) {  // the box runs to the end of the file
            return;
        }
        // A size of 5, say, would put the next step inside this header; refusing it also means
        // that each step moves forward.
        if (size < header) failInvalid(format, "a box is smaller than its own header");
        // Compared with the bytes left, not added to the offset first, so a huge 64-bit size
        // cannot wrap.
        if (size > left) failTruncated(format);
        at += size;
    }
}

}  // namespace greylab::formats::detail
