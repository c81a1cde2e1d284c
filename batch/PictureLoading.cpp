#include "batch/PictureLoading.h"

#include <unistd.h>

#include <algorithm>

#include "batch/CommandLine.h"
#include "formats/FileBytes.h"
#include "formats/FileNames.h"
#include "formats/PictureDecoder.h"
#include "formats/RowSink.h"
#include "platform/graphics/BitmapBytes.h"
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

LoadedPicture decodeContent(const formats::FileBytes& input) {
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

bool namedAsBmp(const std::string& path) { return formats::hasExtension(path, "bmp"); }

LoadedPicture loadPicture(const std::string& input) {
    if (input == kStandardStream) return decodeContent(formats::readToEnd(STDIN_FILENO));
    if (namedAsBmp(input)) return {loadPictureFile(input), PictureFormat::Bmp};
    return decodeContent(formats::readWholeFile(input));
}

}  // namespace greylab::batch
