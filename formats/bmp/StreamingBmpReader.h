#pragma once
// Reads an uncompressed 24-bit BMP file one row at a time, top row first, from a descriptor
// that can be read at any offset, so that a picture of any height passes through a block of
// a few rows. The headers are checked by the codec's own layout reader: a file is taken
// exactly when decodeBmp would read it as a 24-bit picture, and gives the same pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/DecodeOptions.h"
#include "formats/bmp/BmpFormat.h"
#include "formats/bmp/BmpPicture.h"

namespace greylab::formats {

class StreamingBmpReader {
  public:
    // Null for anything else: not a regular file, not a BMP, damaged, or of another depth.
    // decodeBmp then says what the file is. The descriptor must outlive the reader; it is
    // read with pread only, so its position does not move.
    static std::unique_ptr<StreamingBmpReader> open(int fd, const DecodeOptions& options = {});

    int width() const noexcept { return layout_.width; }
    int height() const noexcept { return layout_.height; }
    BmpHeaderForm headerForm() const noexcept { return layout_.headerForm; }

    // The next row: 3 × width bytes of blue, green, red. Fails with PictureFormatError,
    // Kind::ReadError when reading fails, Kind::Invalid when the file has become shorter
    // since it was opened, and with std::logic_error after the last row.
    void readRow(std::uint8_t* bgr);

  private:
    StreamingBmpReader(int fd, detail::bmp::Layout layout);
    void loadBlockAt(int firstRow);
    std::size_t storedIndex(int row) const;

    int fd_;
    detail::bmp::Layout layout_;
    int nextRow_ = 0;
    int blockFirst_ = 0;  // the rows the block holds: blockFirst_ … blockEnd_ − 1
    int blockEnd_ = 0;
    std::size_t blockLowestStored_ = 0;
    std::vector<std::uint8_t> block_;
};

}  // namespace greylab::formats
