#include "formats/detail/JpegDecoder.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/ExifOrientation.h"
#include "formats/detail/JpegSession.h"
#include "formats/detail/Orientation.h"

namespace greylab::formats::detail {
namespace {

[[noreturn]] void fail(const JpegDecompression& d, std::size_t maxMemory) {
    if (d.failure.truncated) failPicture(PictureFormat::Jpeg, "file is truncated");
    // Without a backing store, libjpeg's only answer to a memory limit is this code.
    if (d.failure.manager.msg_code == JERR_NO_BACKING_STORE)
        failPicture(PictureFormat::Jpeg, "decoding needs more memory than the limit of " +
                                             std::to_string(maxMemory) + " bytes");
    failPicture(PictureFormat::Jpeg,
                d.failure.message[0] != '\0' ? d.failure.message : "file holds no picture");
}

int orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1) {
            const int orientation = exifOrientation(marker->data, marker->data_length);
            if (orientation != 1) return orientation;
        }
    return 1;
}

// Grey and YCbCr or RGB files convert to blue, green, red inside libjpeg-turbo.
void chooseOutput(jpeg_decompress_struct& info) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_EXT_BGR;
            return;
        case JCS_CMYK:
        case JCS_YCCK:
            failPicture(PictureFormat::Jpeg, "CMYK pictures are not supported");
        default:
            failPicture(PictureFormat::Jpeg, "pictures of " + std::to_string(info.num_components) +
                                                 " components in an unknown colour space are "
                                                 "not supported");
    }
}

}  // namespace

PictureInfo decodeJpeg(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    if (file.size() > std::numeric_limits<unsigned long>::max())
        failPicture(PictureFormat::Jpeg, "file is too large");
    JpegDecompression d;
    if (!guardedCreate(d, file.data(), file.size(), options.maxWorkingMemory))
        fail(d, options.maxWorkingMemory);
    if (!guardedReadHeader(d)) fail(d, options.maxWorkingMemory);
    checkPictureSize(PictureFormat::Jpeg, d.info.image_width, d.info.image_height, options);
    chooseOutput(d.info);
    const int orientation = orientationOf(d.info);
    if (!guardedStart(d)) fail(d, options.maxWorkingMemory);

    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    PictureInfo info;
    info.format = PictureFormat::Jpeg;
    info.width = swapsSides(orientation) ? height : width;
    info.height = swapsSides(orientation) ? width : height;
    info.sourceGrey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    sink.start(info);

    if (orientation == 1) {
        for (int y = 0; y < height; ++y)
            if (!guardedReadRow(d, sink.row(y))) fail(d, options.maxWorkingMemory);
    } else {
        OrientedRows rows(sink, width, height, orientation);
        std::vector<std::uint8_t> row(std::size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            if (!guardedReadRow(d, row.data())) fail(d, options.maxWorkingMemory);
            rows.put(y, row.data());
        }
    }
    // The rest of the file (trailing markers) is not read: every pixel is there, and a
    // damaged tail would not change one of them.
    return info;
}

}  // namespace greylab::formats::detail
