#include "formats/jpeg/JpegSegments.h"

#include <cstddef>

#include "formats/detail/DecodeFailure.h"

namespace greylab::formats::detail {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Markers that stand alone, without a length: TEM and the restarts.
bool standsAlone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

void checkSegmentLengths(std::span<const std::uint8_t> file) {
    const std::size_t size = file.size();
    std::size_t at = 2;  // past the start of image
    for (;;) {
        // libjpeg skips stray bytes before a marker, and any number of fill bytes.
        while (at < size && file[at] != 0xFF) ++at;
        while (at < size && file[at] == 0xFF) ++at;
        if (at >= size) failTruncated(PictureFormat::Jpeg);
        const std::uint8_t marker = file[at++];
        if (marker == 0x00 || standsAlone(marker)) continue;
        if (marker == kStartOfImage || marker == kEndOfImage) return;  // libjpeg names these
        if (size - at < 2) failTruncated(PictureFormat::Jpeg);
        const std::size_t length = std::size_t(file[at]) << 8 | file[at + 1];
        if (length < 2) return;  // damage libjpeg reports itself
        if (length > size - at) failTruncated(PictureFormat::Jpeg);
        if (marker == kStartOfScan) return;
        at += length;
    }
}

}  // namespace greylab::formats::detail
