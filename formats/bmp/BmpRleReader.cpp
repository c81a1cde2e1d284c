#include "formats/bmp/BmpRleReader.h"

#include <algorithm>

#include "formats/bmp/BmpError.h"
#include "formats/bmp/BmpPixelChecks.h"

namespace greylab::formats::detail::bmp {

namespace {

// Decisions on damaged or unusual streams, kept in one place:
// - A run that goes past the end of its row is cut at the row's end. Some RLE4 writers round
//   odd widths up to a whole byte, so the extra pixels are dropped rather than refused.
// - A delta that moves past the right edge or above the top row is damage and refused.
// - Once the position has passed the top row nothing more can be drawn, so the rest of the
//   data is ignored, as after an end-of-bitmap code.
// - Data that stop without an end-of-bitmap code are accepted right after an end-of-line
//   code or once the last row is full (writers that drop the final code, or its padding);
//   stopping inside a row, or inside a code, is refused: those files are truncated.
class RleExpander {
  public:
    RleExpander(std::span<const std::uint8_t> data, const Layout& layout, BmpPicture& picture)
        : data_(data),
          picture_(picture),
          width_(layout.width),
          height_(layout.height),
          nibbles_(layout.compression == kRle4),
          entries_(layout.palette.size()) {}

    void run() {
        bool afterEndOfLine = false;
        while (y_ < height_) {
            if (pos_ == data_.size()) {
                if (afterEndOfLine || (y_ == height_ - 1 && x_ >= width_)) return;
                failInvalid("the RLE data end before the end-of-bitmap code");
            }
            if (data_.size() - pos_ < 2) failInvalid("the RLE data end inside a code");
            const unsigned first = data_[pos_];
            const unsigned second = data_[pos_ + 1];
            pos_ += 2;
            afterEndOfLine = false;
            if (first > 0) {
                encodedRun(first, second);
                continue;
            }
            switch (second) {
                case 0:  // end of line
                    x_ = 0;
                    ++y_;
                    afterEndOfLine = true;
                    break;
                case 1:  // end of bitmap
                    return;
                case 2:
                    delta();
                    break;
                default:
                    absoluteRun(second);
                    break;
            }
        }
    }

  private:
    // `count` pixels of one byte: RLE8 repeats it, RLE4 alternates its high and low nibble.
    void encodedRun(unsigned count, unsigned value) {
        const int end = std::min(width_, x_ + static_cast<int>(count));
        if (x_ >= end) return;
        std::uint8_t* row = currentRow();
        for (int i = 0; x_ < end; ++x_, ++i) {
            const unsigned index = nibbles_ ? ((i & 1) ? value & 0x0F : value >> 4) : value;
            put(row, index);
        }
    }

    // `count` pixels given literally, padded to a whole 16-bit word.
    void absoluteRun(unsigned count) {
        const std::size_t bytes = nibbles_ ? (count + 1) / 2 : count;
        if (data_.size() - pos_ < bytes) failInvalid("the RLE data end inside an absolute run");
        const std::uint8_t* literal = data_.data() + pos_;
        const int end = std::min(width_, x_ + static_cast<int>(count));
        std::uint8_t* row = x_ < end ? currentRow() : nullptr;
        for (int i = 0; x_ < end; ++x_, ++i) {
            const unsigned index =
                nibbles_ ? ((i & 1) ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i];
            put(row, index);
        }
        // The padding byte may be missing at the very end of the data.
        pos_ = std::min(data_.size(), pos_ + bytes + (bytes & 1));
    }

    void delta() {
        if (data_.size() - pos_ < 2) failInvalid("the RLE data end inside a delta");
        const int dx = data_[pos_];
        const int dy = data_[pos_ + 1];
        pos_ += 2;
        if (x_ + dx > width_ || y_ + dy > height_)
            failInvalid("an RLE delta moves past the picture");
        x_ += dx;
        y_ += dy;
    }

    // RLE rows are stored bottom-up; the picture's row 0 is the top one.
    int topRow() const { return height_ - 1 - y_; }
    std::uint8_t* currentRow() { return picture_.row(topRow()); }

    void put(std::uint8_t* row, unsigned index) {
        if (index >= entries_) failColourIndex(x_, topRow(), index, entries_);
        if (!nibbles_) {
            row[x_] = static_cast<std::uint8_t>(index);
        } else {
            std::uint8_t& byte = row[x_ / 2];
            byte = (x_ & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | index)
                            : static_cast<std::uint8_t>((byte & 0x0F) | (index << 4));
        }
    }

    std::span<const std::uint8_t> data_;
    BmpPicture& picture_;
    const int width_;
    const int height_;
    const bool nibbles_;
    const std::size_t entries_;
    std::size_t pos_ = 0;
    int x_ = 0;
    int y_ = 0;  // counted from the bottom row, as the data are
};

}  // namespace

void readRlePixels(std::span<const std::uint8_t> data, const Layout& layout, BmpPicture& picture) {
    RleExpander(data, layout, picture).run();
}

}  // namespace greylab::formats::detail::bmp
