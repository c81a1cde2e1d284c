#include "python/PictureRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <span>
#include <stdexcept>

#include "formats/PictureFormat.h"
#include "platform/graphics/AnyPictureFile.h"
#include "platform/graphics/FormatFailures.h"
#include "python/PictureArrays.h"

namespace greylab::python {

using formats::PictureFormat;

PictureRows::PictureRows(const std::string& path) {
    if (!withPlatformFailures([&] { return openStreamed(path); })) {
        // Whatever cannot be streamed is read as read() reads it, with its failures.
        file_.reset();
        whole_ = loadAnyPictureFile(path).bitmap;
        width_ = whole_->Width();
        height_ = whole_->Height();
    }
    row_.resize(3 * static_cast<std::size_t>(width_));
}

PictureRows::~PictureRows() = default;

// The same choice greylab-batch's streamed path makes: a name ending in ".bmp" is only ever
// read as a BMP, as the windows read it.
bool PictureRows::openStreamed(const std::string& path) {
    file_.emplace(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file_->get();
    if (!file_->valid()) return false;
    std::uint8_t head[formats::kFormatSignatureBytes] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0) return false;
    const PictureFormat format =
        formats::detectFormat(std::span<const std::uint8_t>(head, static_cast<std::size_t>(got)));
    if (format == PictureFormat::Bmp) {
        bmp_ = formats::StreamingBmpReader::open(fd);
        if (!bmp_) return false;
        width_ = bmp_->width();
        height_ = bmp_->height();
        return true;
    }
    if (namedAsBmp(path)) return false;
    if (format == PictureFormat::Jpeg) {
        jpegBytes_ = formats::readFromStart(fd);
        library_ = formats::openJpegRowReader(jpegBytes_.bytes());
    } else if (format == PictureFormat::Png || format == PictureFormat::Pnm) {
        if (::lseek(fd, 0, SEEK_SET) != 0) return false;
        library_ = formats::openRowReaderFd(fd);
    }
    if (!library_) return false;
    width_ = library_->info().width;
    height_ = library_->info().height;
    return true;
}

void PictureRows::readBgrRow(std::uint8_t* bgr) {
    withPlatformFailures([&] {
        if (bmp_)
            bmp_->readRow(bgr);
        else
            library_->readRow(bgr);
    });
}

void PictureRows::readRgb(int first, int count, std::uint8_t* rgb) {
    if (first < nextRow_ || count < 0 || first + count > height_)
        throw std::out_of_range("rows outside the picture, or above those already read");
    const auto width = static_cast<std::size_t>(width_);
    if (whole_) {
        copyRgbRows(*whole_, first, count, rgb);
        nextRow_ = first + count;
        return;
    }
    for (; nextRow_ < first; ++nextRow_) readBgrRow(row_.data());
    for (int k = 0; k < count; ++k, ++nextRow_) {
        readBgrRow(row_.data());
        swapRedAndBlue(row_.data(), rgb + 3 * width * static_cast<std::size_t>(k), width);
    }
}

}  // namespace greylab::python
