#include "formats/bmp/StreamingBmpWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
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
      width_(width),
      height_(height),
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
    const std::size_t blockRows =
        std::min(blockCapacity_, static_cast<std::size_t>(height_ - blockFirst_));
    // Within a block, as in the file, the lowest row comes first.
    const std::size_t at =
        (blockRows - 1 - static_cast<std::size_t>(nextRow_ - blockFirst_)) * stride_;
    std::memcpy(block_.data() + at, bgr, 3 * static_cast<std::size_t>(width_));
    ++nextRow_;
    if (static_cast<std::size_t>(nextRow_ - blockFirst_) == blockRows) writeBlock();
}

void StreamingBmpWriter::writeBlock() {
    const auto rows = static_cast<std::size_t>(nextRow_ - blockFirst_);
    // Stored index of the block's lowest row, the first of the block in the file.
    const auto lowest = static_cast<std::uint64_t>(height_ - nextRow_);
    write_(pixelOffset_ + lowest * stride_,
           std::span<const std::uint8_t>(block_.data(), rows * stride_));
    blockFirst_ = nextRow_;
}

}  // namespace greylab::formats
