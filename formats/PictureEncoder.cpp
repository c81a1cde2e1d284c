/*
 * Keeps the order of calls for every encoder and chooses the one for a format. The base class
 * counts rows and passes them to the format's encodeRow; finish, accepted once and only after the
 * last row, runs its complete. makeEncoder checks the size, then moves the sink into the chosen
 * encoder, and encodePicture drives the whole sequence for a picture in memory.
 */
#include "formats/PictureEncoder.h"

#include <stdexcept>
#include <string>

#include "formats/PictureFormatError.h"
#include "formats/detail/Encoders.h"

namespace greylab::formats {

void PictureEncoder::writeRow(const std::uint8_t* bgr) {
    if (finished_ || rowsWritten_ >= height_)
        throw std::logic_error("every row of the picture has been written");
    encodeRow(bgr);
    // Counted after encodeRow, so that rowsWritten() gives the current row's index from 0 while it
    // is encoded. A row that throws is not counted.
    ++rowsWritten_;
}

void PictureEncoder::finish() {
    if (finished_) throw std::logic_error("the picture is already finished");
    // A short picture is refused before anything is completed: with 2 rows of 3 written, finish
    // throws and the missing row can still be added.
    if (rowsWritten_ != height_)
        throw std::logic_error("only " + std::to_string(rowsWritten_) + " of " +
                               std::to_string(height_) + " rows have been written");
    // Set before complete(), so that a finish that failed part way cannot be run a second time.
    finished_ = true;
    complete();
}

std::unique_ptr<PictureEncoder> makeEncoder(PictureFormat format, int width, int height,
                                            const EncodeOptions& options, ByteSink sink) {
    // Checked before the format, so a bad size is the error reported even where the format could
    // not be written either.
    if (width <= 0 || height <= 0)
        failPicture(format, "cannot write a picture of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels");
    switch (format) {
        case PictureFormat::Png:
            return detail::makePngEncoder(width, height, options, std::move(sink));
        case PictureFormat::Jpeg: {
            // The caller's options are const, so the default quality goes into a copy. The other
            // encoders get kQualityNotChosen as it stands, because for WebP and AVIF it means
            // lossless.
            EncodeOptions jpeg = options;
            if (jpeg.jpegQuality == kQualityNotChosen) jpeg.jpegQuality = kDefaultJpegQuality;
            return detail::makeJpegEncoder(width, height, jpeg, std::move(sink));
        }
        case PictureFormat::Tiff:
            return detail::makeTiffEncoder(width, height, options, std::move(sink));
        case PictureFormat::Pnm:
            return detail::makePnmEncoder(width, height, options, std::move(sink));
        case PictureFormat::Bmp:
            failPicture(format, "written by greylab's BMP codec, not by the format library");
        case PictureFormat::Webp:
            return detail::makeWebpEncoder(width, height, options, std::move(sink));
        case PictureFormat::Heif:
            return detail::makeAvifEncoder(width, height, options, std::move(sink));
        case PictureFormat::Gif:
        case PictureFormat::Jxl:
            failPicture(format, "read but not written by greylab; choose another format to write");
        case PictureFormat::Unknown:
            break;
    }
    failPicture(format, "no format chosen to write");
}

std::unique_ptr<PictureEncoder> makeTiffFileEncoder(int width, int height,
                                                    const EncodeOptions& options,
                                                    PositionedSink place) {
    // This way in does not pass through makeEncoder, so the size test is needed here as well.
    if (width <= 0 || height <= 0)
        failPicture(PictureFormat::Tiff, "cannot write a picture of " + std::to_string(width) +
                                             " x " + std::to_string(height) + " pixels");
    return detail::makeTiffEncoder(width, height, options, std::move(place));
}

void encodePicture(const BgrPicture& picture, PictureFormat format, const EncodeOptions& options,
                   const ByteSink& sink) {
    // makeEncoder takes the sink by value, so the encoder works with its own copy of the function.
    // If a row or finish throws, the encoder is freed, but the sink may already have received part
    // of the file.
    const std::unique_ptr<PictureEncoder> encoder =
        makeEncoder(format, picture.info.width, picture.info.height, options, sink);
    for (int y = 0; y < picture.info.height; ++y) encoder->writeRow(picture.row(y));
    encoder->finish();
}

bool isGreyRow(const std::uint8_t* bgr, int width) {
    bool grey = true;
    // No early exit within a row, so the loop vectorises; isGreyPicture stops at the
    // first row with colour.
    const std::size_t bytes = 3 * std::size_t(width);
    // Each step compares one pixel's blue with its green and red. 7, 7, 7 leaves the result alone;
    // 7, 7, 8 makes it false, and no later pixel can turn it back.
    for (std::size_t i = 0; i < bytes; i += 3)
        grey &= (bgr[i] == bgr[i + 1]) & (bgr[i] == bgr[i + 2]);
    return grey;
}

// Gives the answer EncodeOptions::grey needs as a promise. One differing channel anywhere makes it
// false; a picture without rows counts as grey.
bool isGreyPicture(const BgrPicture& picture) {
    for (int y = 0; y < picture.info.height; ++y)
        if (!isGreyRow(picture.row(y), picture.info.width)) return false;
    return true;
}

}  // namespace greylab::formats
