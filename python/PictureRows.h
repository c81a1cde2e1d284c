#pragma once
// A picture file's rows, read from the top, a band at a time: how greylab.dask reads one
// chunk of rows without the rest of the picture. What greylab-batch streams is read row by
// row from the file (openAnyPictureRows), pictures of any size included; anything else is
// read whole, as read() reads it, and its rows taken from there. Either way the pixels, and
// the failures, are read()'s.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/FileDescriptor.h"
#include "formats/PictureRowReader.h"
#include "platform/graphics/TBitmap.h"

namespace greylab::python {

class PictureRows {
  public:
    // Throws the platform's failures, as loadAnyPictureFile does. The decoding library works
    // within `memoryLimit` bytes besides the picture.
    PictureRows(const std::string& path, std::size_t memoryLimit);
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;
    ~PictureRows();

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    // The depth of a picture read whole; a picture read by rows is 24-bit.
    TPixelFormat pixelFormat() const noexcept { return whole_ ? whole_->PixelFormat() : pf24bit; }

    // Rows first … first + count − 1 in red, green, blue order into `rgb` (count × width × 3
    // bytes). Rows before `first` are decoded and dropped; calls must go down the picture.
    void readRgb(int first, int count, std::uint8_t* rgb);

  private:
    bool openStreamed(const std::string& path, std::size_t memoryLimit);
    void readBgrRow(std::uint8_t* bgr);

    std::optional<formats::FileDescriptor> file_;
    std::unique_ptr<formats::PictureRowReader> rows_;
    std::optional<TBitmap> whole_;
    int width_ = 0;
    int height_ = 0;
    int nextRow_ = 0;
    std::vector<std::uint8_t> row_;
};

}  // namespace greylab::python
