// loadPictureFile and saveBitmapFile, declared in TPicture.h: the picture layer's files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/AtomicOutputFile.h"
#include "formats/FileBytes.h"
#include "formats/FileNames.h"
#include "formats/bmp/BmpCodec.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/FormatFailures.h"
#include "platform/graphics/TPicture.h"

namespace greylab {

TBitmap loadPictureFile(const std::string& path, BlockPool* blocks) {
    if (!formats::hasExtension(path, "bmp"))
        throw EInvalidGraphic("Unknown picture file extension (." + formats::extensionOf(path) +
                              ")");
    return withPlatformFailures([&] {
        // One read of the whole file; the decoder turns the rows over as it copies them into
        // the picture the bitmap then holds.
        const formats::FileBytes file = formats::readWholeFile(path, blocks);
        formats::DecodeOptions options;
        options.blocks = blocks;
        return TBitmap(formats::decodeBmp(file.bytes(), options));
    });
}

void saveBitmapFile(const TBitmap& bitmap, const std::string& path,
                    formats::Durability durability) {
    withPlatformFailures([&] {
        formats::AtomicOutputFile file(path, durability);
        // If anything fails, the file goes out of scope uncommitted and removes its temporary
        // file: the target stays as it was.
        formats::encodeBmpBlocks(bitmap.Contents(), formats::kBmpWriteBlockBytes,
                                 [&file](std::span<const std::uint8_t> piece) {
                                     file.append(piece.data(), piece.size());
                                 });
        file.commit();
    });
}

}  // namespace greylab
