/*
 * Decodes a whole picture from memory by opening it, reading it band by band and passing its rows,
 * as stored, to the step that puts them upright for the sink.
 */
#include "formats/tiff/TiffDecoder.h"

#include <memory>
#include <utility>

#include "formats/detail/UprightRows.h"
#include "formats/tiff/TiffBandReader.h"
#include "formats/tiff/TiffRowReader.h"

namespace greylab::formats::detail {

PictureInfo decodeTiff(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    TiffMemory source;
    source.readable = file;
    auto tiff = std::make_unique<OpenedTiff>();
    openTiffPicture(*tiff, source, options);
    auto bands = std::make_unique<TiffBandReader>(tiff->session, tiff->layout, tiff->width,
                                                  tiff->height, options.maxWorkingMemory);
    // Copied out first, since the next statement gives the opened picture away.
    const int orientation = tiff->orientation;
    return decodeUpright({tiffBandRows(std::move(tiff), std::move(bands), 1), orientation}, sink);
}

}  // namespace greylab::formats::detail
