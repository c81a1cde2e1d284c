/*
 * Serves a picture file's rows from top to bottom, from a row reader where one can be opened and
 * otherwise from the whole picture in memory. The constructor settles which, and readRgb hides the
 * difference; nextRow_ carries the position from call to call.
 */
#include "python/PictureRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "picturefiles/AnyPictureFile.h"
#include "platform/graphics/FormatFailures.h"
#include "python/PictureArrays.h"

namespace greylab::python {

PictureRows::PictureRows(const std::string& path, std::size_t memoryLimit) {
    if (!withPlatformFailures([&] { return openStreamed(path, memoryLimit); })) {
        // Whatever cannot be streamed is read as read() reads it, with its failures.
        file_.reset();
        whole_ = loadAnyPictureFile(path, nullptr, memoryLimit).bitmap;
        width_ = whole_->Width();
        height_ = whole_->Height();
    }
    // One unpadded row, 15 bytes for width 5, reused for each row read from the file.
    row_.resize(3 * static_cast<std::size_t>(width_));
}

PictureRows::~PictureRows() = default;

// greylab-batch's streamed path's choice of what is read row by row.
bool PictureRows::openStreamed(const std::string& path, std::size_t memoryLimit) {
    file_.emplace(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file_->valid()) return false;
    rows_ = openAnyPictureRows(file_->get(), path, memoryLimit);
    if (!rows_) return false;
    width_ = rows_->info().width;
    height_ = rows_->info().height;
    return true;
}

void PictureRows::readBgrRow(std::uint8_t* bgr) {
    withPlatformFailures([&] { rows_->readRow(bgr); });
}

void PictureRows::readRgb(int first, int count, std::uint8_t* rgb) {
    // nextRow_ starts at 0, so this also refuses a negative `first`. After readRgb(10, 5) it is
    // 15: readRgb(12, 1) then throws, and readRgb(20, 2) first drops rows 15 to 19.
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
