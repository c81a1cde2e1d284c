// decodeBmp: the reading half of the codec declared in BmpCodec.h.

#include "formats/bmp/BmpCodec.h"
#include "formats/bmp/BmpError.h"
#include "formats/bmp/BmpFormat.h"
#include "formats/bmp/BmpLayout.h"
#include "formats/bmp/BmpPlainReader.h"
#include "formats/bmp/BmpRleReader.h"

namespace greylab::formats {

namespace bmp = detail::bmp;

BmpPicture decodeBmp(std::span<const std::uint8_t> file, const DecodeOptions& options) {
    if (file.empty()) return {};
    if (file.size() < bmp::kFileHeaderSize) bmp::failRead();
    if (file[0] != 'B' || file[1] != 'M') throw PictureFormatError(bmp::kNotValid);

    const bmp::Layout layout = bmp::readLayout(file, options.maxPixels);
    const auto pixels = file.subspan(layout.pixelOffset);
    const bool rle = layout.compression == bmp::kRle8 || layout.compression == bmp::kRle4;
    // RLE data cannot bound the picture's size: an early end-of-bitmap code legitimately
    // leaves any number of pixels unwritten. Those are capped by the pixel limit alone, and
    // their memory comes zeroed from the system, untouched until a run writes it.
    if (!rle) bmp::requirePlainPixels(pixels, layout);

    BmpPicture picture;
    picture.width = layout.width;
    picture.height = layout.height;
    // The depth's format follows the colour masks: 1-5-5-5 with alpha is still 15-bit colour.
    ColorMasks colourMasks = layout.masks;
    colourMasks.alpha = 0;
    picture.format = pixelFormatForBits(layout.bitsPerPixel, colourMasks);
    picture.palette = layout.palette;
    picture.headerForm = layout.headerForm;
    picture.masks = layout.masks;
    picture.makeRows(options.blocks);
    if (rle)
        bmp::readRlePixels(pixels, layout, picture);
    else
        bmp::readPlainPixels(pixels, layout, picture);
    return picture;
}

}  // namespace greylab::formats
