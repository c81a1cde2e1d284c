#include "batch/PictureLoading.h"

#include <algorithm>

#include "batch/CommandLine.h"
#include "batch/InputBytes.h"
#include "formats/PictureDecoder.h"
#include "formats/RowSink.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/TPicture.h"

namespace greylab::batch {

namespace {

using formats::PictureFormat;

// Decoded rows go straight into the bitmap's own rows.
class BitmapSink final : public formats::RowSink {
  public:
    explicit BitmapSink(TBitmap& bitmap) : bitmap_(bitmap) {}
    void start(const formats::PictureInfo& info) override {
        bitmap_.SetShape(info.width, info.height, pf24bit);
    }
    std::uint8_t* row(int y) override { return bitmap_.ScanLine(y); }

  private:
    TBitmap& bitmap_;
};

LoadedPicture decodeContent(const InputBytes& input) {
    const std::span<const std::uint8_t> bytes = input.bytes();
    LoadedPicture picture;
    picture.format =
        formats::detectFormat(bytes.first(std::min(bytes.size(), formats::kFormatSignatureBytes)));
    if (picture.format == PictureFormat::Bmp) {
        picture.bitmap = decodeBmp(bytes);
    } else {
        BitmapSink sink(picture.bitmap);
        formats::decodePicture(bytes, sink);  // refuses unknown content by name
    }
    return picture;
}

}  // namespace

bool namedAsBmp(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string extension = path.substr(dot + 1);
    return extension.size() == 3 &&
           std::ranges::equal(extension, std::string("bmp"),
                              [](char a, char b) { return (a | 0x20) == b; });
}

LoadedPicture loadPicture(const std::string& input) {
    if (input == kStandardStream) return decodeContent(readStandardInput());
    if (namedAsBmp(input)) return {loadPictureFile(input), PictureFormat::Bmp};
    return decodeContent(readInputFile(input));
}

}  // namespace greylab::batch
