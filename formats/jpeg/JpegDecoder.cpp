#include "formats/jpeg/JpegDecoder.h"

#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/ExifOrientation.h"
#include "formats/detail/MappedFile.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/detail/Orientation.h"
#include "formats/detail/TurnedRows.h"
#include "formats/jpeg/JpegSegments.h"
#include "formats/jpeg/JpegSession.h"

namespace greylab::formats::detail {
namespace {

// The start-of-frame kinds libjpeg-turbo does not decode, by their marker.
std::string processName(int startOfFrame) {
    switch (startOfFrame) {
        case 0xC3:
        case 0xC7:
        case 0xCB:
        case 0xCF:
            return "lossless JPEG";
        case 0xC5:
        case 0xC6:
        case 0xCD:
        case 0xCE:
            return "hierarchical JPEG";
        default: {
            char marker[8];
            std::snprintf(marker, sizeof marker, "0x%02X", unsigned(startOfFrame) & 0xFFu);
            return std::string("the JPEG process of frame marker ") + marker;
        }
    }
}

// libjpeg's failure, by its code, in our words.
[[noreturn]] void fail(const JpegDecompression& d, std::size_t maxMemory) {
    constexpr PictureFormat jpeg = PictureFormat::Jpeg;
    if (d.file.readFailure) std::rethrow_exception(d.file.readFailure);
    if (d.failure.truncated) failTruncated(jpeg);
    if (d.failure.tooManyScans) failPicture(jpeg, d.failure.message);
    const jpeg_error_mgr& error = d.failure.manager;
    switch (error.msg_code) {
        case JERR_NO_BACKING_STORE:  // the only answer libjpeg has to its memory limit
            failMemoryLimit(jpeg, maxMemory);
        case JERR_OUT_OF_MEMORY:
            throw std::bad_alloc();
        case JERR_BAD_PRECISION:
            failUnsupported(jpeg, std::to_string(error.msg_parm.i[0]) + "-bit samples", true);
        case JERR_SOF_UNSUPPORTED:
            failUnsupported(jpeg, processName(error.msg_parm.i[0]));
        case JERR_ARITH_NOTIMPL:
            failUnsupported(jpeg, "arithmetic coding");
        case JERR_CCIR601_NOTIMPL:
            failUnsupported(jpeg, "CCIR 601 sampling");
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
            failPicture(jpeg, "picture of " + std::to_string(d.info.image_width) + " x " +
                                  std::to_string(d.info.image_height) +
                                  " pixels is larger than the format allows");
        case JERR_EMPTY_IMAGE:
            failPicture(jpeg, "picture of " + std::to_string(d.info.image_width) + " x " +
                                  std::to_string(d.info.image_height) + " pixels has no pixels");
        case JERR_NO_IMAGE:
            failInvalid(jpeg, "it holds no picture");
        default:
            failInvalid(jpeg);
    }
}

int orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1) {
            const std::span<const std::uint8_t> payload(marker->data, marker->data_length);
            if (!startsWithExifHeader(payload)) continue;
            const int orientation = exifOrientation(payload);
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
            failUnsupported(PictureFormat::Jpeg, "CMYK pictures", true);
        default:
            failUnsupported(PictureFormat::Jpeg,
                            "pictures of " + std::to_string(info.num_components) +
                                " components in an unknown colour space",
                            true);
    }
}

// Everything up to the first row: the decompressor started with the header's sizes
// checked, the orientation read from the EXIF block, the upright picture's information.
struct StartedJpeg {
    JpegDecompression d;
    int orientation = 1;
    PictureInfo info;
};

// The coefficients libjpeg keeps for a file of several scans (progressive, or one scan a
// component): every block of every component, 128 bytes each, padded to whole MCUs.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const auto roundUp = [](std::uint64_t n, std::uint64_t m) { return (n + m - 1) / m * m; };
        blocks += roundUp(component.width_in_blocks, std::uint64_t(component.h_samp_factor)) *
                  roundUp(component.height_in_blocks, std::uint64_t(component.v_samp_factor));
    }
    return blocks * sizeof(JBLOCK);
}

// What a file can justify. With Huffman coding every 8 x 8 block of every component costs
// at least one bit (its DC code), so a file whose scans start too close to its end cannot
// hold the picture its header declares. Arithmetic coding can spend a small fraction of a
// bit on a block: such a file is held to the picture's own size instead.
void checkJustified(const JpegDecompression& d) {
    const jpeg_decompress_struct& info = d.info;
    if (info.arith_code) return;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::uint64_t(info.comp_info[c].width_in_blocks) *
                  std::uint64_t(info.comp_info[c].height_in_blocks);
    constexpr std::uint64_t kBlocksPerByte = 8;
    requireJustified(PictureFormat::Jpeg, blocks, d.unreadBytes(), kBlocksPerByte);
}

// libjpeg may hold the coefficients, a few rows of blocks for each component, and the
// saved EXIF segments (each within the file): the picture's own size plus the slack.
std::size_t workingLimit(const jpeg_decompress_struct& info, std::uint64_t fileBytes,
                         const DecodeOptions& options) {
    constexpr std::uint64_t kRowsOfSamples = 64;
    const std::uint64_t rows =
        std::uint64_t(info.image_width) * std::uint64_t(info.num_components) * kRowsOfSamples;
    return libraryMemoryLimit(coefficientBytes(info) + rows + fileBytes, options);
}

// The compressed bytes: held in memory, or a regular file read a block at a time.
struct JpegInput {
    std::span<const std::uint8_t> memory;
    int fd = -1;
    std::uint64_t fileLength = 0;
};

// Up to the first scan, where every declared length is checked.
void create(JpegDecompression& d, const JpegInput& input, const DecodeOptions& options) {
    if (input.fd < 0) {
        if (input.memory.size() > std::numeric_limits<unsigned long>::max())
            failPicture(PictureFormat::Jpeg, "file is too large");
        checkSegmentLengths(input.memory);
        if (!guardedCreate(d, input.memory.data(), input.memory.size(), options.maxWorkingMemory))
            fail(d, options.maxWorkingMemory);
        return;
    }
    {
        // Only the segments before the first scan are looked at: the mapping lets their
        // lengths be checked against the whole file while the scans stay on disk.
        const MappedFile mapping(input.fd, std::size_t(input.fileLength));
        // A regular file that cannot be mapped leaves no address space for it.
        if (!mapping.mapped()) throw std::bad_alloc();
        checkSegmentLengths(mapping.bytes());
    }
    if (!guardedCreate(d, input.fd, input.fileLength, options.maxWorkingMemory))
        fail(d, options.maxWorkingMemory);
}

void start(StartedJpeg& jpeg, const JpegInput& input, const DecodeOptions& options) {
    JpegDecompression& d = jpeg.d;
    create(d, input, options);
    if (!guardedReadHeader(d)) fail(d, options.maxWorkingMemory);
    checkPictureSize(PictureFormat::Jpeg, d.info.image_width, d.info.image_height, options);
    if (coefficientBytes(d.info) > options.maxWorkingMemory)
        failMemoryLimit(PictureFormat::Jpeg, options.maxWorkingMemory);
    checkJustified(d);
    const std::uint64_t fileBytes = input.fd < 0 ? input.memory.size() : input.fileLength;
    const std::size_t limit = workingLimit(d.info, fileBytes, options);
    setMemoryLimit(d, limit);
    chooseOutput(d.info);
    jpeg.orientation = orientationOf(d.info);
    if (!guardedStart(d)) fail(d, limit);

    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    jpeg.info.format = PictureFormat::Jpeg;
    jpeg.info.width = swapsSides(jpeg.orientation) ? height : width;
    jpeg.info.height = swapsSides(jpeg.orientation) ? width : height;
    jpeg.info.sourceGrey = d.info.jpeg_color_space == JCS_GRAYSCALE;
}

class JpegRowReader final : public PictureRowReader {
  public:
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
    start(jpeg, JpegInput{file}, options);
    JpegDecompression& d = jpeg.d;
    const int width = int(d.info.output_width);
    const int height = int(d.info.output_height);
    sink.start(jpeg.info);

    if (jpeg.orientation == 1) {
        for (int y = 0; y < height; ++y)
            if (!guardedReadRow(d, sink.row(y))) fail(d, options.maxWorkingMemory);
    } else {
        OrientedRows rows(sink, width, height, jpeg.orientation);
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

std::unique_ptr<PictureRowReader> openJpegRowReader(std::span<const std::uint8_t> file,
                                                    const DecodeOptions& options) {
    auto jpeg = std::make_unique<StartedJpeg>();
    start(*jpeg, JpegInput{file}, options);
    if (jpeg->orientation != 1) return nullptr;
    return std::make_unique<JpegRowReader>(std::move(jpeg), options.maxWorkingMemory);
}

std::unique_ptr<PictureRowReader> openJpegFileRowReader(int fd, std::uint64_t fileLength,
                                                        const DecodeOptions& options) {
    auto jpeg = std::make_unique<StartedJpeg>();
    start(*jpeg, JpegInput{{}, fd, fileLength}, options);
    const int orientation = jpeg->orientation;
    if (orientation == 1)
        return std::make_unique<JpegRowReader>(std::move(jpeg), options.maxWorkingMemory);
    // A turned picture's rows only come together whole: held by the whole-picture decoder
    // while it is small, set aside in a spill file beyond that.
    const std::uint64_t pictureBytes =
        std::uint64_t(jpeg->info.width) * std::uint64_t(jpeg->info.height) * 3;
    if (pictureBytes <= options.maxHeldBytes) return nullptr;
    if (swapsSides(orientation)) std::swap(jpeg->info.width, jpeg->info.height);
    return turnThroughSpill(
        std::make_unique<JpegRowReader>(std::move(jpeg), options.maxWorkingMemory), orientation);
}

}  // namespace greylab::formats::detail
