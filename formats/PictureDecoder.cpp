#include "formats/PictureDecoder.h"

#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"
#include "formats/gif/GifDecoder.h"
#include "formats/heif/HeifDecoder.h"
#include "formats/jpeg/JpegDecoder.h"
#include "formats/jxl/JxlDecoder.h"
#include "formats/tiff/TiffCodec.h"
#include "formats/webp/WebpDecoder.h"

namespace greylab::formats {
namespace {

// PNG and PNM rows come from their row readers: one decoding path for both uses.
PictureInfo decodeByRows(std::span<const std::uint8_t> file, RowSink& sink,
                         const DecodeOptions& options) {
    const std::unique_ptr<PictureRowReader> reader = openRowReader(file, options);
    const PictureInfo info = reader->info();
    sink.start(info);
    for (int y = 0; y < info.height; ++y) reader->readRow(sink.row(y));
    return info;
}

}  // namespace

PictureInfo decodePicture(std::span<const std::uint8_t> file, RowSink& sink,
                          const DecodeOptions& options) {
    const PictureFormat format = detectFormat(file);
    switch (format) {
        case PictureFormat::Png:
        case PictureFormat::Pnm:
            return decodeByRows(file, sink, options);
        case PictureFormat::Jpeg:
            return detail::decodeJpeg(file, sink, options);
        case PictureFormat::Tiff:
            return detail::decodeTiff(file, sink, options);
        case PictureFormat::Webp:
            return detail::decodeWebp(file, sink, options);
        case PictureFormat::Heif:
            return detail::decodeHeif(file, sink, options);
        case PictureFormat::Gif:
            return detail::decodeGif(file, sink, options);
        case PictureFormat::Jxl:
            return detail::decodeJxl(file, sink, options);
        case PictureFormat::Bmp:
            failPicture(format, "read by greylab's BMP codec, not by the format library");
        case PictureFormat::Unknown:
            break;
    }
    if (file.empty()) failPicture(format, "file is empty");
    failPicture(format, notAPictureReason());
}

BgrPicture decodeBgrPicture(std::span<const std::uint8_t> file, const DecodeOptions& options) {
    BgrPicture picture;
    BgrPictureSink sink(picture);
    decodePicture(file, sink, options);
    return picture;
}

}  // namespace greylab::formats
