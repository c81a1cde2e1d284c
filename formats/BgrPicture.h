#pragma once
// A picture held whole in memory as packed 24-bit rows (blue, green, red), and the sink
// that decodes into one: the simple destination for callers without a bitmap of their own.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/RowSink.h"

namespace greylab::formats {

struct BgrPicture {
    PictureInfo info;
    std::vector<std::uint8_t> pixels;  // height rows of 3 x width bytes, no padding

    std::size_t rowBytes() const { return std::size_t(info.width) * 3; }
    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * rowBytes(); }
    const std::uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * rowBytes(); }
};

class BgrPictureSink : public RowSink {
  public:
    explicit BgrPictureSink(BgrPicture& picture) : picture_(picture) {}
    void start(const PictureInfo& info) override;
    std::uint8_t* row(int y) override { return picture_.row(y); }

  private:
    BgrPicture& picture_;
};

}  // namespace greylab::formats
