/*
 * Each call into formats runs inside withPlatformFailures, so a PictureFormatError leaves here as
 * the platform exception of its kind.
 */
#include "platform/graphics/BitmapBytes.h"

#include "formats/bmp/BmpCodec.h"
#include "platform/graphics/FormatFailures.h"

namespace greylab {

TBitmap decodeBmp(std::span<const std::uint8_t> file) {
    return withPlatformFailures([&] { return TBitmap(formats::decodeBmp(file)); });
}

std::vector<std::uint8_t> encodeBmp(const TBitmap& bitmap) {
    return withPlatformFailures([&] { return formats::encodeBmp(bitmap.Contents()); });
}

void encodeBmpBlocks(const TBitmap& bitmap, std::size_t blockBytes,
                     const std::function<void(std::span<const std::uint8_t>)>& write) {
    // An exception thrown by `write` passes through unchanged unless it is a PictureFormatError,
    // and pieces already handed over are not taken back.
    withPlatformFailures([&] { formats::encodeBmpBlocks(bitmap.Contents(), blockBytes, write); });
}

void encodeBmpBlocks(const TBitmap& bitmap,
                     const std::function<void(std::span<const std::uint8_t>)>& write) {
    encodeBmpBlocks(bitmap, formats::kBmpWriteBlockBytes, write);
}

}  // namespace greylab
