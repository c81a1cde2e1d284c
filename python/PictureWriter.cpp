#include "python/PictureWriter.h"

#include <stdexcept>

#include "python/PictureArrays.h"

namespace greylab::python {

namespace {

formats::EncodeOptions encodeOptions(bool grey, int jpegQuality) {
    formats::EncodeOptions options;
    options.grey = grey;
    options.jpegQuality = jpegQuality;
    return options;
}

}  // namespace

PictureWriter::PictureWriter(const std::string& path, int width, int height,
                             formats::PictureFormat format, bool grey, int jpegQuality)
    : width_(width),
      height_(height),
      // A BMP gets a new picture's header form, as write() saves an array; the file is
      // synced before it replaces its target, as write() syncs it.
      file_(path, format, width, height, encodeOptions(grey, jpegQuality),
            formats::BmpHeaderForm::Info, formats::Durability::SyncedBeforeRename),
      row_(3 * static_cast<std::size_t>(width)) {}

PictureWriter::~PictureWriter() = default;

void PictureWriter::writeRows(const PixelArray& band) {
    if (band.width != width_ || band.height > height_ - rowsWritten_)
        throw std::out_of_range("rows beyond the picture's size");
    const auto width = static_cast<std::size_t>(width_);
    for (int y = 0; y < band.height; ++y) {
        bgrOfPixelRow(band.row(y), band.channels, row_.data(), width);
        file_.writeRow(row_.data());
        ++rowsWritten_;
    }
}

void PictureWriter::commit() {
    if (rowsWritten_ != height_) throw std::logic_error("the picture has rows still to come");
    file_.finish();
}

}  // namespace greylab::python
