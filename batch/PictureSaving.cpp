#include "batch/PictureSaving.h"

#include <memory>

#include "batch/OutputFiles.h"
#include "formats/PictureEncoder.h"
#include "platform/graphics/BgrRows.h"
#include "platform/graphics/BitmapBytes.h"
#include "platform/graphics/TPicture.h"

namespace greylab::batch {

namespace {

constexpr std::size_t kBmpBlockBytes = std::size_t{8} << 20;

bool everyPixelGrey(const TBitmap& bitmap) {
    BgrRowsOf rows(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y)
        if (!formats::isGreyRow(rows.row(y), bitmap.Width())) return false;
    return true;
}

void encodeRows(const TBitmap& bitmap, PictureFormat format, int jpegQuality,
                const formats::ByteSink& sink) {
    formats::EncodeOptions options;
    options.grey = everyPixelGrey(bitmap);
    options.jpegQuality = jpegQuality;
    const std::unique_ptr<formats::PictureEncoder> encoder =
        formats::makeEncoder(format, bitmap.Width(), bitmap.Height(), options, sink);
    BgrRowsOf rows(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) encoder->writeRow(rows.row(y));
    encoder->finish();
}

}  // namespace

void savePicture(const TBitmap& bitmap, const OutputTarget& target, PictureFormat format,
                 int jpegQuality) {
    if (target.toStandardOutput()) {
        StandardOutput out;
        const auto append = [&out](const std::uint8_t* bytes, std::size_t size) {
            out.append(bytes, size);
        };
        if (format == PictureFormat::Bmp)
            encodeBmpBlocks(bitmap, kBmpBlockBytes, [&](std::span<const std::uint8_t> piece) {
                append(piece.data(), piece.size());
            });
        else
            encodeRows(bitmap, format, jpegQuality, append);
        out.finish();
        return;
    }
    if (format == PictureFormat::Bmp) {
        saveBitmapFile(bitmap, target.path);
        return;
    }
    AtomicOutputFile file(target.path);
    encodeRows(bitmap, format, jpegQuality,
               [&file](const std::uint8_t* bytes, std::size_t size) { file.append(bytes, size); });
    file.commit();
}

}  // namespace greylab::batch
