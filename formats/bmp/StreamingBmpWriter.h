#pragma once
// Writes a 24-bit BMP file row by row, top row first, with exactly the bytes encodeBmp
// writes for the same picture: the same headers, rows bottom-up with zero filler. The rows
// arrive top row first but are stored last row first, so each block of rows is placed at
// its own offset: the target must be a file that can be written at any offset. It is BMP's
// writer behind the one interface of every format's (formats/PictureEncoder.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/PictureEncoder.h"
#include "formats/bmp/BmpPicture.h"

namespace greylab::formats {

class StreamingBmpWriter final : public PictureEncoder {
  public:
    // Writes `bytes` at `offset` of the file; failures are the caller's exceptions.
    using PositionedWrite = PositionedSink;

    // The header form as a picture of that form would be saved (the core form only while
    // both sizes fit in it). Writes the headers at once; fails with PictureFormatError
    // (Kind::TooLarge), before writing anything, for a size without pixels or when the file
    // would pass the format's 4 GiB limit.
    StreamingBmpWriter(int width, int height, BmpHeaderForm form, PositionedWrite write);

  private:
    // Each row into its block; a full block is written at once, so finish() has nothing
    // left to write.
    void encodeRow(const std::uint8_t* bgr) override;
    void complete() override {}
    void writeBlock(int end);

    std::size_t stride_;
    std::size_t pixelOffset_;
    PositionedWrite write_;
    int blockFirst_ = 0;
    std::size_t blockCapacity_;
    std::vector<std::uint8_t> block_;  // rows blockFirst_ … rowsWritten(), as stored
};

}  // namespace greylab::formats
