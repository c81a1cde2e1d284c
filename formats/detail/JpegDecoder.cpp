/*
 * Turns a JPEG held in memory into upright rows of blue, green and red, either pushed whole into a
 * sink or pulled one at a time through a reader. Both ways share one start step, which must
 * succeed before any row is read. A guarded call returns false when libjpeg gives up, and what it
 * left in the decompressor's failure record is then turned into the exception the caller sees.
 */
#include "formats/detail/JpegDecoder.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/ExifOrientation.h"
#include "formats/detail/JpegSession.h"
#include "formats/detail/Orientation.h"

namespace greylab::formats::detail {
namespace {

// The truncated flag comes first because the message stored with it is only the text of a libjpeg
// warning. An empty message means that a call returned false without libjpeg raising an error.
[[noreturn]] void fail(const JpegDecompression& d, std::size_t maxMemory) {
    if (d.failure.truncated) failPicture(PictureFormat::Jpeg, "file is truncated");
    // Without a backing store, libjpeg's only answer to a memory limit is this code.
    if (d.failure.manager.msg_code == JERR_NO_BACKING_STORE)
        failPicture(PictureFormat::Jpeg, "decoding needs more memory than the limit of " +
                                             std::to_string(maxMemory) + " bytes");
    failPicture(PictureFormat::Jpeg,
                d.failure.message[0] != '\0' ? d.failure.message : "file holds no picture");
}

// Needs the header to have been read, since that is what fills the marker list. A block that reads
// as 1 does not end the search, so an XMP segment ahead of the EXIF one does not hide it.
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
    // Must run between reading the header, which sets a default output colour space, and starting
    // the decompressor, which acts on the choice.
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

// Everything up to the first row: the decompressor started with the header's sizes
// checked, the orientation read from the EXIF block, the upright picture's information.
struct StartedJpeg {
    JpegDecompression d;
    int orientation = 1;
    PictureInfo info;
};

void start(StartedJpeg& jpeg, std::span<const std::uint8_t> file, const DecodeOptions& options) {
    // libjpeg takes the length as an unsigned long, which has 32 bits on some platforms; a longer
    // file would be cut short by the cast.
    if (file.size() > std::numeric_limits<unsigned long>::max())
        failPicture(PictureFormat::Jpeg, "file is too large");
    JpegDecompression& d = jpeg.d;
    if (!guardedCreate(d, file.data(), file.size(), options.maxWorkingMemory))
        fail(d, options.maxWorkingMemory);
    if (!guardedReadHeader(d)) fail(d, options.maxWorkingMemory);
    // Checked before the decompressor starts, because that is where libjpeg allocates for the
    // picture, and for a progressive file reads its scans.
    checkPictureSize(PictureFormat::Jpeg, d.info.image_width, d.info.image_height, options);
    chooseOutput(d.info);
    jpeg.orientation = orientationOf(d.info);
    if (!guardedStart(d)) fail(d, options.maxWorkingMemory);

    // The output size is set by starting the decompressor and is still the stored one: 4000 x 3000
    // with orientation 6 is reported below as 3000 x 4000.
    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    jpeg.info.format = PictureFormat::Jpeg;
    jpeg.info.width = swapsSides(jpeg.orientation) ? height : width;
    jpeg.info.height = swapsSides(jpeg.orientation) ? width : height;
    jpeg.info.sourceGrey = d.info.jpeg_color_space == JCS_GRAYSCALE;
}

class JpegRowReader final : public PictureRowReader {
  public:
    // The base class is initialised before the members, so it reads the information before the
    // pointer is moved away.
    JpegRowReader(std::unique_ptr<StartedJpeg> jpeg, std::size_t maxMemory)
        : PictureRowReader(jpeg->info), jpeg_(std::move(jpeg)), maxMemory_(maxMemory) {}

  protected:
    void decodeRow(std::uint8_t* bgr) override {
        if (!guardedReadRow(jpeg_->d, bgr)) fail(jpeg_->d, maxMemory_);
    }

  private:
    std::unique_ptr<StartedJpeg> jpeg_;  // held by address: libjpeg keeps pointers into it
    std::size_t maxMemory_;
};

}  // namespace

PictureInfo decodeJpeg(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    StartedJpeg jpeg;
    start(jpeg, file, options);
    JpegDecompression& d = jpeg.d;
    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    sink.start(jpeg.info);

    if (jpeg.orientation == 1) {
        for (int y = 0; y < height; ++y)
            if (!guardedReadRow(d, sink.row(y))) fail(d, options.maxWorkingMemory);
    } else {
        OrientedRows rows(sink, width, height, jpeg.orientation);
        // One stored row is enough as scratch space, since put() copies its pixels to their places
        // before the next row overwrites it.
        std::vector<std::uint8_t> row(std::size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            if (!guardedReadRow(d, row.data())) fail(d, options.maxWorkingMemory);
            rows.put(y, row.data());
        }
    }
    // The rest of the file (trailing markers) is not read: every pixel is there, and a
    // damaged tail would not change one of them.
    return jpeg.info;
}

// The reader decodes from the caller's bytes as rows are asked for, so they must outlive it.
std::unique_ptr<PictureRowReader> openJpegRowReader(std::span<const std::uint8_t> file,
                                                    const DecodeOptions& options) {
    auto jpeg = std::make_unique<StartedJpeg>();
    start(*jpeg, file, options);
    // Null means turned or mirrored, not failed. With orientation 6 the first upright row takes
    // one pixel from every stored row, so it could not be given before the whole picture was
    // decoded.
    if (jpeg->orientation != 1) return nullptr;
    return std::make_unique<JpegRowReader>(std::move(jpeg), options.maxWorkingMemory);
}

}  // namespace greylab::formats::detail
