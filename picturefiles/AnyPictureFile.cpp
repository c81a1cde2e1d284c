/*
 * Moves pictures between file bytes and a TBitmap, with one branch for BMP and one for the other
 * formats. Loading a path chooses by name first: ".bmp" goes to loadPictureFile, while any other
 * file is read whole and passed to decodeAnyPicture, which chooses by the signature bytes. Non-BMP
 * decoding writes through BitmapSink into the bitmap, and non-BMP encoding goes through
 * encodeRows, whether the bytes end in a caller's sink or in an atomic file. openAnyPictureRows
 * applies the same name rule but returns a row reader instead of a bitmap.
 */
#include "picturefiles/AnyPictureFile.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

#include "formats/AtomicOutputFile.h"
#include "formats/FileBytes.h"
#include "formats/FileNames.h"
#include "formats/PictureDecoder.h"
#include "formats/RowSink.h"
#include "platform/graphics/BgrRows.h"
#include "platform/graphics/BitmapBytes.h"
#include "platform/graphics/FormatFailures.h"
#include "platform/graphics/TPicture.h"

namespace greylab {

namespace {

using formats::PictureFormat;

// Decoded rows go straight into the bitmap's own rows.
class BitmapSink final : public formats::RowSink {
  public:
    explicit BitmapSink(TBitmap& bitmap) : bitmap_(bitmap) {}
    void start(const formats::PictureInfo& info) override {
        // The shape has to be set before row() is asked for, since ScanLine points into the
        // storage this call lays out.
        bitmap_.SetShape(info.width, info.height, pf24bit);
    }
    std::uint8_t* row(int y) override { return bitmap_.ScanLine(y); }

  private:
    TBitmap& bitmap_;
};

// Judges the rows as 24-bit colours, so a palette bitmap counts as grey when the colours its
// pixels use are grey. The first coloured row ends the walk, and a bitmap with no rows counts as
// grey.
bool everyPixelGrey(const TBitmap& bitmap) {
    BgrRowsOf rows(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y)
        if (!formats::isGreyRow(rows.row(y), bitmap.Width())) return false;
    return true;
}

void encodeRows(const TBitmap& bitmap, PictureFormat format, int jpegQuality,
                const formats::ByteSink& sink) {
    formats::EncodeOptions options;
    // The encoder needs the channel choice when it is made, so a grey bitmap is walked in full
    // once here and again for writing.
    options.grey = everyPixelGrey(bitmap);
    options.jpegQuality = jpegQuality;
    const std::unique_ptr<formats::PictureEncoder> encoder =
        formats::makeEncoder(format, bitmap.Width(), bitmap.Height(), options, sink);
    BgrRowsOf rows(bitmap);
    // Rows go one at a time because a converted row shares its buffer with the next one.
    for (int y = 0; y < bitmap.Height(); ++y) encoder->writeRow(rows.row(y));
    encoder->finish();
}

}  // namespace

bool namedAsBmp(const std::string& path) { return formats::hasExtension(path, "bmp"); }

std::unique_ptr<formats::PictureRowReader> openAnyPictureRows(int fd, const std::string& path,
                                                              std::size_t memoryLimit) {
    if (namedAsBmp(path)) {
        std::uint8_t head[formats::kFormatSignatureBytes] = {};
        // pread leaves the descriptor's offset alone, so this check does not disturb the reader
        // opened below. An empty file and a failed read both give null, and a short file is judged
        // by the bytes it has.
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        if (got <= 0 || formats::detectFormat(std::span<const std::uint8_t>(
                            head, static_cast<std::size_t>(got))) != PictureFormat::Bmp)
            return nullptr;
    }
    formats::DecodeOptions options;
    options.maxPixels = formats::kAnyPicturePixels;
    options.maxWorkingMemory = memoryLimit;
    // A damaged header fails here with the message the whole-picture decode gives.
    return formats::openFileRowReader(fd, options);
}

LoadedPicture decodeAnyPicture(std::span<const std::uint8_t> bytes, std::size_t memoryLimit) {
    return withPlatformFailures([&] {
        LoadedPicture picture;
        // span::first needs a count within the span, so input shorter than a signature is passed
        // as it is.
        picture.format = formats::detectFormat(
            bytes.first(std::min(bytes.size(), formats::kFormatSignatureBytes)));
        if (picture.format == PictureFormat::Bmp) {
            picture.bitmap = decodeBmp(bytes);
        } else {
            // The sink refers to the bitmap inside the result, so rows land in their final place
            // without a second picture in memory.
            BitmapSink sink(picture.bitmap);
            formats::DecodeOptions options;
            options.maxWorkingMemory = memoryLimit;
            formats::decodePicture(bytes, sink, options);  // refuses unknown content by name
        }
        return picture;
    });
}

LoadedPicture loadAnyPictureFile(const std::string& path, BlockPool* blocks,
                                 std::size_t memoryLimit) {
    if (namedAsBmp(path)) return {loadPictureFile(path, blocks), PictureFormat::Bmp};
    // The temporary that holds the file's bytes lasts until this whole expression ends, which
    // keeps the span valid during the decode.
    return decodeAnyPicture(
        withPlatformFailures([&] { return formats::readWholeFile(path, blocks); }).bytes(),
        memoryLimit);
}

void encodeAnyPicture(const TBitmap& bitmap, PictureFormat format, int jpegQuality,
                      const formats::ByteSink& sink) {
    if (format == PictureFormat::Bmp) {
        encodeBmpBlocks(
            bitmap, [&](std::span<const std::uint8_t> piece) { sink(piece.data(), piece.size()); });
        return;
    }
    withPlatformFailures([&] { encodeRows(bitmap, format, jpegQuality, sink); });
}

void saveAnyPictureFile(const TBitmap& bitmap, const std::string& path, PictureFormat format,
                        int jpegQuality, formats::Durability durability) {
    if (format == PictureFormat::Bmp) {
        saveBitmapFile(bitmap, path, durability);
        return;
    }
    withPlatformFailures([&] {
        formats::AtomicOutputFile file(path, durability);
        encodeRows(
            bitmap, format, jpegQuality,
            [&file](const std::uint8_t* bytes, std::size_t size) { file.append(bytes, size); });
        // Reached only after encodeRows has finished the encoder, so its last bytes are already
        // appended. An exception on the way skips the commit.
        file.commit();
    });
}

}  // namespace greylab
