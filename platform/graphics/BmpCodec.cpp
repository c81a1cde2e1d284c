#include "platform/graphics/BmpCodec.h"

#include "platform/graphics/BmpError.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/graphics/BmpLayoutReader.h"
#include "platform/graphics/BmpPlainReader.h"
#include "platform/graphics/BmpRleReader.h"
#include "platform/graphics/Exceptions.h"

namespace greylab {

TBitmap decodeBmp(std::span<const std::uint8_t> file) {
    if (file.empty()) return TBitmap();
    if (file.size() < bmp::kFileHeaderSize) throw EReadError("Stream read error");
    if (file[0] != 'B' || file[1] != 'M') throw EInvalidGraphic(bmp::kNotValid);

    const bmp::Layout layout = bmp::readLayout(file);
    const auto pixels = file.subspan(layout.pixelOffset);
    const bool rle = layout.compression == bmp::kRle8 || layout.compression == bmp::kRle4;
    // RLE data cannot bound the picture's size: an early end-of-bitmap code legitimately
    // leaves any number of pixels unwritten. Those are capped by kMaxBmpPixels alone, and
    // their memory comes zeroed from the system, untouched until a run writes it.
    if (!rle) bmp::requirePlainPixels(pixels, layout);

    // The depth's format follows the colour masks: 1-5-5-5 with alpha is still 15-bit colour.
    ColorMasks colourMasks = layout.masks;
    colourMasks.alpha = 0;
    TBitmap bitmap;
    bitmap.SetShape(layout.width, layout.height,
                    pixelFormatForBits(layout.bitsPerPixel, colourMasks));
    bitmap.SetPalette(layout.palette);
    bitmap.SetHeaderForm(layout.headerForm);
    bitmap.SetMasks(layout.masks);
    if (rle)
        bmp::readRlePixels(pixels, layout, bitmap);
    else
        bmp::readPlainPixels(pixels, layout, bitmap);
    return bitmap;
}

}  // namespace greylab
