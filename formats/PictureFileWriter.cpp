/*
 * Ties a picture encoder to the output file that receives its bytes. A constructor sets up file_,
 * then startEncoder picks the encoder for the format and gives it a callback into file_; writeRow
 * passes rows to the encoder, and finish ends the encoder before it commits the file.
 */
#include "formats/PictureFileWriter.h"

#include <span>

namespace greylab::formats {

PictureFileWriter::PictureFileWriter(const std::string& path, PictureFormat format, int width,
                                     int height, const EncodeOptions& options,
                                     BmpHeaderForm bmpForm, Durability durability)
    : file_(path, durability) {
    startEncoder(format, width, height, options, bmpForm);
}

PictureFileWriter::PictureFileWriter(AtomicOutputFile::Stream stream, PictureFormat format,
                                     int width, int height, const EncodeOptions& options,
                                     BmpHeaderForm bmpForm)
    : file_(stream) {
    startEncoder(format, width, height, options, bmpForm);
}

void PictureFileWriter::startEncoder(PictureFormat format, int width, int height,
                                     const EncodeOptions& options, BmpHeaderForm bmpForm) {
    // The callbacks keep `this`, so the writer must stay at one address for as long as encoder_
    // lives; its deleted copy operations see to that.
    const auto writeAt = [this](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
        file_.writeAt(offset, bytes);
    };
    if (format == PictureFormat::Bmp) {
        // BMP stores its rows bottom-up: each block goes to its own place.
        encoder_ = std::make_unique<StreamingBmpWriter>(width, height, bmpForm, writeAt);
    } else if (format == PictureFormat::Tiff) {
        // TIFF goes back to patch its directory's place: written in place, it is never held.
        encoder_ = makeTiffFileEncoder(width, height, options, writeAt);
    } else {
        encoder_ = makeEncoder(
            format, width, height, options,
            [this](const std::uint8_t* bytes, std::size_t size) { file_.append(bytes, size); });
    }
}

PictureFileWriter::~PictureFileWriter() = default;

void PictureFileWriter::writeRow(const std::uint8_t* bgr) { encoder_->writeRow(bgr); }

// The encoder may still hand over bytes in its own finish, so the commit comes last; an exception
// there skips it.
void PictureFileWriter::finish() {
    encoder_->finish();
    file_.commit();
}

}  // namespace greylab::formats
