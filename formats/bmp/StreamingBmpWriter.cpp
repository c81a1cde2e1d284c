#include "formats/bmp/StreamingBmpWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpCodec.h"

namespace greylab::formats {

namespace {

// About this many bytes are written at once.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

StreamingBmpWriter::StreamingBmpWriter(int width, int height, BmpHeaderForm form,
                                       PositionedWrite write)
    : PictureEncoder(width, height),
      stride_(bmpStride(width, 24)),
      pixelOffset_(0),
      write_(std::move(write)),
      blockCapacity_(std::clamp<std::size_t>(kBlockBytes / std::max<std::size_t>(stride_, 1), 1,
                                             static_cast<std::size_t>(std::max(height, 1)))) {
    if (width <= 0 || height <= 0 || stride_ == 0)
        throw PictureFormatError("Cannot write a BMP file of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels",
                                 PictureFormatError::Kind::TooLarge);
    // The headers encodeBmp gives a 24-bit picture of this shape and header form.
    BmpPicture shape;
    shape.width = width;
    shape.height = height;
    shape.format = pf24bit;
    shape.headerForm = form;
    const std::vector<std::uint8_t> headers = encodeBmpHeaders(shape);
    pixelOffset_ = headers.size();
    // Filler bytes are never written by a row: zero once is zero for good.
    block_.assign(blockCapacity_ * stride_, 0);
    write_(0, headers);
}

void StreamingBmpWriter::encodeRow(const std::uint8_t* bgr) {
    const int row = rowsWritten();
    const std::size_t blockRows =
        std::min(blockCapacity_, static_cast<std::size_t>(height() - blockFirst_));
    // Within a block, as in the file, the lowest row comes first.
    const std::size_t at = (blockRows - 1 - static_cast<std::size_t>(row - blockFirst_)) * stride_;
    std::memcpy(block_.data() + at, bgr, 3 * static_cast<std::size_t>(width()));
    if (static_cast<std::size_t>(row + 1 - blockFirst_) == blockRows) writeBlock(row + 1);
}

// The block of rows blockFirst_ … end − 1, to its place.
void StreamingBmpWriter::writeBlock(int end) {
    const auto rows = static_cast<std::size_t>(end - blockFirst_);
    // Stored index of the block's lowest row, the first of the block in the file.
    const auto lowest = static_cast<std::uint64_t>(height() - end);
    write_(pixelOffset_ + lowest * stride_,
           std::span<const std::uint8_t>(block_.data(), rows * stride_));
    blockFirst_ = end;
}

}  // namespace greylab::formats
