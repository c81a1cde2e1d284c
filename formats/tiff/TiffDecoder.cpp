#include "formats/tiff/TiffDecoder.h"

#include "formats/tiff/TiffBandReader.h"

namespace greylab::formats::detail {

PictureInfo decodeTiff(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    TiffMemory source;
    source.readable = file;
    OpenedTiff tiff;
    openTiffPicture(tiff, source, options);
    TiffBandReader reader(tiff.session, tiff.layout, tiff.width, tiff.height,
                          options.maxWorkingMemory);
    const PictureInfo info = tiff.info();
    sink.start(info);
    int top = 0;
    while (const std::uint32_t rows = reader.readBand()) {
        for (std::uint32_t r = 0; r < rows; ++r)
            convertTiffRow(reader.bandRow(r), tiff.layout, sink.row(top + int(r)), info.width);
        top += int(rows);
    }
    return info;
}

}  // namespace greylab::formats::detail
