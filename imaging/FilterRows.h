#pragma once
// Filtering a grey picture that comes row by row, top row first: the one place that says
// what a filtered picture holds. Its inner cells are the convolution (Convolution.h); its
// outermost rows and columns are 0, and so is every cell of a picture with fewer than 3
// rows or columns. Output row i is finished as soon as source row i + 1 has come (the last
// row with the last source row), so the stage holds copies of three source rows whatever
// the picture's height. The whole-picture walks of Convolution.h and greylab-batch's
// streamed rows both run it, so they cannot disagree.

#include <cstdint>
#include <vector>

#include "imaging/RowConvolver.h"

namespace greylab {

// Where a FilterRows stage puts its output rows.
class FilteredRowSink {
  public:
    virtual ~FilteredRowSink() = default;
    // Where output row `row` goes: `width` bytes, all of which are written. It may be any
    // source row already taken; an outermost row (written with zeros) may also be the
    // source row being taken, whose bytes are kept by then.
    virtual std::uint8_t* rowFor(int row) = 0;
    // Output row `row` is complete.
    virtual void finished(int row) = 0;
};

class FilterRows {
  public:
    // `mask` must outlive the stage.
    FilterRows(int width, int height, const float mask[9], bool timesNine);

    // The next source row (`width` bytes, read during the call only). Rows beyond `height`
    // are a caller's mistake and are ignored.
    void take(const std::uint8_t* source, FilteredRowSink& sink);

  private:
    bool convolves() const noexcept { return width_ >= 3 && height_ >= 3; }
    std::uint8_t* kept(int row) noexcept;
    void emitZeros(int row, FilteredRowSink& sink);

    int width_;
    int height_;
    RowConvolver convolve_;
    int taken_ = 0;
    std::vector<std::uint8_t> window_;  // source rows i − 2, i − 1, i at (row % 3) × width
};

}  // namespace greylab
