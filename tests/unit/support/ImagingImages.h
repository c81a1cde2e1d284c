#pragma once
// Test images for the imaging kernels: grey matrices of every kind the comparisons need,
// 24-bit rows with marked filler bytes, and comparisons that name the first differing pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pixels/ByteMatrix.h"
#include "pixels/PixelRows.h"

namespace greylab::testing {

inline ByteMatrix matrixOf(int rows, int cols, const std::function<int(int, int)>& value) {
    ByteMatrix m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m[i][j] = static_cast<std::uint8_t>(value(i, j));
    return m;
}

inline ByteMatrix filledMatrix(int rows, int cols, int value) {
    return matrixOf(rows, cols, [value](int, int) { return value; });
}

inline ByteMatrix randomMatrix(int rows, int cols, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    return matrixOf(rows, cols, [&](int, int) { return byte(random); });
}

// Rows given literally, top row first.
inline ByteMatrix matrixFromRows(std::initializer_list<std::initializer_list<int>> rows) {
    ByteMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size()));
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (int v : row) m[i][j++] = static_cast<std::uint8_t>(v);
        ++i;
    }
    return m;
}

// The images whose sums reach the ends of every mask's range.
struct NamedMatrix {
    std::string name;
    ByteMatrix matrix;
};

inline std::vector<NamedMatrix> extremeMatrices(int rows, int cols) {
    std::vector<NamedMatrix> images;
    images.push_back({"all 0", filledMatrix(rows, cols, 0)});
    images.push_back({"all 255", filledMatrix(rows, cols, 255)});
    images.push_back(
        {"checkerboard", matrixOf(rows, cols, [](int i, int j) { return (i + j) % 2 ? 255 : 0; })});
    images.push_back({"checkerboard, other phase",
                      matrixOf(rows, cols, [](int i, int j) { return (i + j) % 2 ? 0 : 255; })});
    images.push_back(
        {"horizontal stripes", matrixOf(rows, cols, [](int i, int) { return i % 2 ? 255 : 0; })});
    images.push_back(
        {"vertical stripes", matrixOf(rows, cols, [](int, int j) { return j % 2 ? 255 : 0; })});
    images.push_back({"255 spike in 0", matrixOf(rows, cols, [&](int i, int j) {
                          return i == rows / 2 && j == cols / 2 ? 255 : 0;
                      })});
    images.push_back({"0 spike in 255", matrixOf(rows, cols, [&](int i, int j) {
                          return i == rows / 2 && j == cols / 2 ? 0 : 255;
                      })});
    return images;
}

inline std::string neighbourhoodText(const ByteMatrix& m, int i, int j) {
    std::ostringstream text;
    for (int a = -1; a <= 1; ++a) {
        if (a > -1) text << " /";
        for (int b = -1; b <= 1; ++b) {
            const int r = i + a, c = j + b;
            text << ' ';
            if (r < 0 || c < 0 || r >= m.rows() || c >= m.cols())
                text << '-';
            else
                text << int{m[r][c]};
        }
    }
    return text.str();
}

// Equal in every cell; otherwise names the first differing cell and, when a source is
// given, the neighbourhood it was computed from.
inline ::testing::AssertionResult sameMatrix(const ByteMatrix& actual, const ByteMatrix& expected,
                                             const ByteMatrix* source = nullptr) {
    if (actual.rows() != expected.rows() || actual.cols() != expected.cols())
        return ::testing::AssertionFailure()
               << "size " << actual.rows() << "x" << actual.cols() << ", expected "
               << expected.rows() << "x" << expected.cols();
    for (int i = 0; i < actual.rows(); ++i) {
        if (actual.cols() == 0 ||
            std::memcmp(actual[i], expected[i], static_cast<std::size_t>(actual.cols())) == 0)
            continue;
        for (int j = 0; j < actual.cols(); ++j)
            if (actual[i][j] != expected[i][j]) {
                auto failure = ::testing::AssertionFailure()
                               << "pixel (row " << i << ", column " << j << ") is "
                               << int{actual[i][j]} << ", expected " << int{expected[i][j]};
                if (source != nullptr)
                    failure << "; neighbourhood" << neighbourhoodText(*source, i, j);
                return failure;
            }
    }
    return ::testing::AssertionSuccess();
}

// 24-bit rows laid out like a bitmap's: stride a multiple of 4, filler bytes after the
// pixels and a guard area after the last row, all holding a marker that the kernels must
// leave alone.
class Bgr24Image {
  public:
    static constexpr std::uint8_t kMarker = 0xA5;

    Bgr24Image(int height, int width)
        : height_(height),
          width_(width),
          stride_((3 * static_cast<std::size_t>(width) + 3) / 4 * 4),
          bytes_(stride_ * static_cast<std::size_t>(height) + kGuard, kMarker) {}

    Bgr24Rows rows() {
        return {bytes_.data(), static_cast<std::ptrdiff_t>(stride_), height_, width_};
    }
    ConstBgr24Rows constRows() const {
        return {bytes_.data(), static_cast<std::ptrdiff_t>(stride_), height_, width_};
    }
    // A view that claims other sizes over the same bytes (never larger than the storage).
    Bgr24Rows rows(int height, int width) {
        return {bytes_.data(), static_cast<std::ptrdiff_t>(stride_), height, width};
    }

    std::uint8_t& at(int row, int column, int channel) {
        return bytes_[static_cast<std::size_t>(row) * stride_ +
                      3 * static_cast<std::size_t>(column) + static_cast<std::size_t>(channel)];
    }
    std::size_t stride() const { return stride_; }
    int height() const { return height_; }
    int width() const { return width_; }

    template <class Value>  // int(row, column, channel)
    void fillPixels(const Value& value) {
        for (int i = 0; i < height_; ++i)
            for (int j = 0; j < width_; ++j)
                for (int c = 0; c < 3; ++c) at(i, j, c) = static_cast<std::uint8_t>(value(i, j, c));
    }

    // Every byte outside the first `height` rows' first `width` pixels still holds the marker.
    ::testing::AssertionResult untouchedOutside(int height, int width) const {
        for (std::size_t k = 0; k < bytes_.size(); ++k) {
            const std::size_t row = k / stride_, column = k % stride_;
            const bool inside = row < static_cast<std::size_t>(height) &&
                                column < 3 * static_cast<std::size_t>(width);
            if (!inside && bytes_[k] != kMarker)
                return ::testing::AssertionFailure()
                       << "byte " << column << " of row " << row << " was written (now "
                       << int{bytes_[k]} << ")";
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult fillerUntouched() const { return untouchedOutside(height_, width_); }

    // Every pixel of the first `height` rows and `width` columns is grey `expected(i, j)`.
    template <class Expected>  // int(row, column)
    ::testing::AssertionResult greyPixels(int height, int width, const Expected& expected) const {
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                for (int c = 0; c < 3; ++c) {
                    const int actual =
                        bytes_[static_cast<std::size_t>(i) * stride_ +
                               3 * static_cast<std::size_t>(j) + static_cast<std::size_t>(c)];
                    if (actual != expected(i, j))
                        return ::testing::AssertionFailure()
                               << "pixel (row " << i << ", column " << j << ") channel " << c
                               << " is " << actual << ", expected " << expected(i, j);
                }
        return ::testing::AssertionSuccess();
    }

  private:
    static constexpr std::size_t kGuard = 64;
    int height_;
    int width_;
    std::size_t stride_;
    std::vector<std::uint8_t> bytes_;
};

// `count` bytes starting `offset` bytes after a 64-byte boundary, between marked bytes
// that a kernel writing exactly those bytes leaves alone: for rows at every alignment.
class MarkedBytes {
  public:
    static constexpr std::uint8_t kMarker = 0x5A;

    MarkedBytes(std::size_t count, std::size_t offset)
        : storage_(count + offset + 3 * kMargin, kMarker), count_(count) {
        const auto raw = reinterpret_cast<std::uintptr_t>(storage_.data());
        const std::size_t toBoundary = (kMargin - raw % kMargin) % kMargin;
        data_ = storage_.data() + toBoundary + kMargin + offset;
    }

    std::uint8_t* data() { return data_; }
    std::uint8_t operator[](std::size_t k) const { return data_[k]; }

    ::testing::AssertionResult surroundingsUntouched() const {
        for (std::size_t k = 0; k < storage_.size(); ++k) {
            const std::uint8_t* p = storage_.data() + k;
            if ((p < data_ || p >= data_ + count_) && *p != kMarker)
                return ::testing::AssertionFailure()
                       << "byte " << (p - data_) << " relative to the row was written";
        }
        return ::testing::AssertionSuccess();
    }

  private:
    static constexpr std::size_t kMargin = 64;
    std::vector<std::uint8_t> storage_;
    std::uint8_t* data_ = nullptr;
    std::size_t count_;
};

}  // namespace greylab::testing
