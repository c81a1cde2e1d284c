/*
 * Tells the format from the file's bytes and hands the file to that format's decoder, which
 * delivers rows to the caller's sink. PNG and PNM go through a row reader that decodeUpright
 * drains into the sink; the other formats have decoders that take the sink themselves.
 * decodeBgrPicture is the same path with a sink that fills a picture.
 */
#include "formats/PictureDecoder.h"

#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"
#include "formats/detail/UprightRows.h"
#include "formats/gif/GifDecoder.h"
#include "formats/heif/HeifDecoder.h"
#include "formats/jpeg/JpegDecoder.h"
#include "formats/jxl/JxlDecoder.h"
#include "formats/png/PngRowReader.h"
#include "formats/tiff/TiffCodec.h"
#include "formats/webp/WebpDecoder.h"

namespace greylab::formats {

PictureInfo decodePicture(std::span<const std::uint8_t> file, RowSink& sink,
                          const DecodeOptions& options) {
    const PictureFormat format = detectFormat(file);
    switch (format) {
        // PNG and PNM rows come from their row readers: one decoding path for both uses.
        case PictureFormat::Png:
            return detail::decodeUpright(detail::openPngRowReader(file, options), sink);
        case PictureFormat::Pnm:
            return detail::decodeUpright({openRowReader(file, options), 1}, sink);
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
            // BMP is recognised but refused, so a caller has to send such files to the other codec
            // before coming here.
            failPicture(format, "read by greylab's BMP codec, not by the format library");
        case PictureFormat::Unknown:
            break;
    }
    // An empty file gets a reason of its own, ahead of the general one for unknown content.
    if (file.empty()) failPicture(format, "file is empty");
    failPicture(format, notAPictureReason());
}

BgrPicture decodeBgrPicture(std::span<const std::uint8_t> file, const DecodeOptions& options) {
    BgrPicture picture;
    BgrPictureSink sink(picture);
    // The returned PictureInfo is dropped, as the result is the picture behind the sink. When
    // decoding throws, the partly filled picture goes with it.
    decodePicture(file, sink, options);
    return picture;
}

}  // namespace greylab::formats
