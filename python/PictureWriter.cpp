#include "python/PictureWriter.h"

#include <span>
#include <stdexcept>

#include "python/PictureArrays.h"

namespace greylab::python {

PictureWriter::PictureWriter(const std::string& path, int width, int height,
                             formats::PictureFormat format, bool grey, int jpegQuality)
    : width_(width), height_(height), file_(path), row_(3 * static_cast<std::size_t>(width)) {
    if (format == formats::PictureFormat::Bmp) {
        // A new picture's header form, as write() saves an array.
        bmp_ = std::make_unique<formats::StreamingBmpWriter>(
            width, height, formats::BmpHeaderForm::Info,
            [this](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                file_.writeAt(offset, bytes);
            });
        return;
    }
    formats::EncodeOptions options;
    options.grey = grey;
    options.jpegQuality = jpegQuality;
    encoder_ = formats::makeEncoder(
        format, width, height, options,
        [this](const std::uint8_t* bytes, std::size_t size) { file_.append(bytes, size); });
}

PictureWriter::~PictureWriter() = default;

void PictureWriter::writeRows(const PixelArray& band) {
    if (band.width != width_ || band.height > height_ - rowsWritten_)
        throw std::out_of_range("rows beyond the picture's size");
    const auto width = static_cast<std::size_t>(width_);
    for (int y = 0; y < band.height; ++y) {
        bgrOfPixelRow(band.row(y), band.channels, row_.data(), width);
        if (bmp_)
            bmp_->writeRow(row_.data());
        else
            encoder_->writeRow(row_.data());
        ++rowsWritten_;
    }
}

void PictureWriter::commit() {
    if (rowsWritten_ != height_) throw std::logic_error("the picture has rows still to come");
    if (bmp_)
        bmp_->finish();
    else
        encoder_->finish();
    file_.commit();
}

}  // namespace greylab::python
