/*
 * Opens the row reader that fits a picture's content and counts the rows it delivers. Each opening
 * function detects the format from the leading bytes, then hands the source to that format's
 * reader; PNG readers are wrapped so that rows come upright. openRowReader and openRowReaderFd
 * throw for a format they do not take, while openFileRowReader returns null so that the caller can
 * decode another way.
 */
#include "formats/PictureRowReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"
#include "formats/detail/ByteInput.h"
#include "formats/detail/UprightRows.h"
#include "formats/jpeg/JpegDecoder.h"
#include "formats/png/PngRowReader.h"
#include "formats/pnm/PnmRowReader.h"
#include "formats/tiff/TiffCodec.h"

namespace greylab::formats {

void PictureRowReader::readRow(std::uint8_t* bgr) {
    if (rowsRead_ >= info_.height) throw std::logic_error("every row of the picture has been read");
    // The row is counted only after decodeRow returns: one that throws leaves rowsRead() as it
    // was.
    decodeRow(bgr);
    ++rowsRead_;
}

namespace {

[[noreturn]] void refuseFormat(PictureFormat format, bool empty) {
    if (empty) failPicture(PictureFormat::Unknown, "file is empty");
    if (format == PictureFormat::Unknown) failPicture(format, notAPictureReason());
    failPicture(format, "row-by-row reading is available for PNG and PNM files only");
}

std::unique_ptr<PictureRowReader> openStream(std::unique_ptr<detail::ByteInput> input,
                                             const DecodeOptions& options) {
    // The head is peeked, not consumed, because the reader needs the signature again. The input is
    // moved away only on the paths that return, so head is still usable in the refusal below.
    const std::span<const std::uint8_t> head = input->peek(kFormatSignatureBytes);
    const PictureFormat format = detectFormat(head);
    if (format == PictureFormat::Png)
        return detail::uprightRows(detail::openPngRowReader(std::move(input), options));
    if (format == PictureFormat::Pnm) return detail::openPnmRowReader(std::move(input), options);
    refuseFormat(format, head.empty());
}

}  // namespace

std::unique_ptr<PictureRowReader> openRowReader(std::span<const std::uint8_t> bytes,
                                                const DecodeOptions& options) {
    const PictureFormat format = detectFormat(bytes);
    if (format == PictureFormat::Png)
        return detail::uprightRows(detail::openPngRowReader(bytes, options));
    if (format == PictureFormat::Pnm)
        return detail::openPnmRowReader(detail::memoryInput(bytes), options);
    refuseFormat(format, bytes.empty());
}

std::unique_ptr<PictureRowReader> openRowReader(std::FILE* file, const DecodeOptions& options) {
    return openStream(detail::fileInput(file), options);
}

std::unique_ptr<PictureRowReader> openRowReaderFd(int fd, const DecodeOptions& options) {
    return openStream(detail::descriptorInput(fd), options);
}

std::unique_ptr<PictureRowReader> openFileRowReader(int fd, const DecodeOptions& options) {
    struct stat status {};
    // Reading at offset 0 and relying on st_size need a regular file; a pipe gets null here.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    std::uint8_t head[kFormatSignatureBytes] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0) return nullptr;
    // Only the bytes read are passed: a 5-byte file gives a span of 5, and the zeros filling the
    // rest of head are not tested.
    switch (detectFormat(std::span<const std::uint8_t>(head, std::size_t(got)))) {
        case PictureFormat::Bmp:
            return detail::openBmpRowReader(fd, options);
        case PictureFormat::Jpeg:
            return detail::openJpegFileRowReader(fd, std::uint64_t(status.st_size), options);
        case PictureFormat::Tiff:
            return detail::openTiffRowReader(fd, std::uint64_t(status.st_size), options);
        case PictureFormat::Png:
            // pread left the descriptor's position alone, and the PNG and PNM readers start from
            // where it stands, so both cases rewind first.
            if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
            return detail::uprightRowsOrHeld(
                detail::openPngRowReader(detail::descriptorInput(fd), options), options);
        case PictureFormat::Pnm:
            if (::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
            return openRowReaderFd(fd, options);
        default:
            return nullptr;
    }
}

std::unique_ptr<PictureRowReader> openJpegRowReader(std::span<const std::uint8_t> bytes,
                                                    const DecodeOptions& options) {
    const PictureFormat format = detectFormat(bytes);
    // Unlike refuseFormat, this gives unrecognised bytes and other known formats the same reason,
    // with formatName's word in front.
    if (format != PictureFormat::Jpeg) {
        if (bytes.empty()) failPicture(PictureFormat::Unknown, "file is empty");
        failPicture(format, "not a JPEG file");
    }
    return detail::openJpegRowReader(bytes, options);
}

}  // namespace greylab::formats
