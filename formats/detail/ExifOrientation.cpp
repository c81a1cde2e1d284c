/*
 * Finds the orientation in an EXIF block, given with or without its "Exif" header, by having
 * libexif parse a capped copy of it. Whatever cannot be read, or lies outside 1 to 8, yields 1, so
 * callers need no error path.
 */
#include "formats/detail/ExifOrientation.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace greylab::formats::detail {
namespace {

constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// Drops the reference exif_data_new gave. Entries belong to the data, so a pointer to one is good
// only while the owner lives.
struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

bool startsWith(std::span<const std::uint8_t> block, std::span<const std::uint8_t> prefix) {
    // The size is compared first because std::equal reads as many bytes of block as prefix has.
    return block.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), block.begin());
}

// Bytes that libexif reads as an EXIF block: it wants the header before the TIFF structure.
std::vector<std::uint8_t> withHeader(std::span<const std::uint8_t> block) {
    static constexpr std::uint8_t kLittle[] = {'I', 'I', 42, 0};
    static constexpr std::uint8_t kBig[] = {'M', 'M', 0, 42};
    if (startsWithExifHeader(block)) return {block.begin(), block.end()};
    if (!startsWith(block, kLittle) && !startsWith(block, kBig)) return {};
    std::vector<std::uint8_t> bytes(std::begin(kExifHeader), std::end(kExifHeader));
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

}  // namespace

bool startsWithExifHeader(std::span<const std::uint8_t> block) {
    return startsWith(block, kExifHeader);
}

int exifOrientation(std::span<const std::uint8_t> block) {
    const std::vector<std::uint8_t> bytes =
        withHeader(block.first(std::min(block.size(), kExifBlockCap)));
    if (bytes.empty()) return 1;
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data) return 1;
    // Only one tag is wanted: have libexif neither add missing tags nor rewrite values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2 || entry->data == nullptr)
        return 1;
    // The value is stored in the block's own byte order: bytes 0 and 6 mean 6 in an "MM" block but
    // 1536 in an "II" one, which the range check turns into 1. The size test above guarantees both
    // bytes exist.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace greylab::formats::detail
