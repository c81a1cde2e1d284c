/*
 * Checks the payload's prefix, hands the payload to libexif and takes the orientation from the
 * first directory, falling back to 1 at each step that fails.
 */
#include "formats/jpeg/ExifOrientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace greylab::formats::detail {
namespace {

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

int exifOrientation(const std::uint8_t* payload, std::size_t size) {
    // A string literal here would add a seventh byte to the comparison.
    static constexpr char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof kExifHeader || std::memcmp(payload, kExifHeader, sizeof kExifHeader) != 0)
        return 1;
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data) return 1;
    // Only one tag is wanted: have libexif neither add missing tags nor rewrite values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), payload, static_cast<unsigned>(size));
    // The entry belongs to data and must not be freed here.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2 || entry->data == nullptr)
        return 1;
    // The two bytes follow the TIFF header's byte order: 00 06 is 6 in a big-endian block, 1536 in
    // a little-endian one.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace greylab::formats::detail
