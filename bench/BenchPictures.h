#pragma once
// The pictures the benchmarks work on, generated so that every run sees the same bytes:
// smooth gradients with noise, like a photograph, at 24 MP and at 3 MP. Each is held
// once in greylab's layout and reachable by OpenCV through a cv::Mat over the same bytes.

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "imaging/GreyTone.h"
#include "pixels/ByteMatrix.h"
#include "pixels/LargeBuffer.h"
#include "pixels/PixelRows.h"

namespace greylab::bench {

struct PictureSize {
    int width, height;
    std::string label() const { return std::to_string(width) + "x" + std::to_string(height); }
};

inline constexpr PictureSize kPictureSizes[] = {{6000, 4000}, {2000, 1500}};

// 24-bit rows with the stride of a bitmap (a multiple of 4).
class Picture {
  public:
    explicit Picture(PictureSize size)
        : size_(size),
          stride_((3 * static_cast<std::size_t>(size.width) + 3) / 4 * 4),
          bytes_(stride_ * static_cast<std::size_t>(size.height)) {}

    Bgr24Rows rows() {
        return {bytes_.data(), static_cast<std::ptrdiff_t>(stride_), size_.height, size_.width};
    }
    ConstBgr24Rows constRows() const {
        return {bytes_.data(), static_cast<std::ptrdiff_t>(stride_), size_.height, size_.width};
    }
    cv::Mat mat() { return cv::Mat(size_.height, size_.width, CV_8UC3, bytes_.data(), stride_); }
    PictureSize size() const { return size_; }

  private:
    PictureSize size_;
    std::size_t stride_;
    LargeBuffer bytes_;
};

inline void paintScene(Picture& picture) {
    const PictureSize size = picture.size();
    std::uint32_t state = 0x12345678u;
    const Bgr24Rows rows = picture.rows();
    for (int i = 0; i < size.height; ++i) {
        std::uint8_t* row = rows.row(i);
        for (int j = 0; j < size.width; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = static_cast<int>(state & 31) - 16;
            const int base = (i * 255 / size.height + j * 255 / size.width) / 2;
            row[3 * j] = static_cast<std::uint8_t>(std::clamp(base + noise, 0, 255));
            row[3 * j + 1] = static_cast<std::uint8_t>(std::clamp(255 - base + noise, 0, 255));
            row[3 * j + 2] =
                static_cast<std::uint8_t>(std::clamp((j * 7 + i * 3) % 256 + noise / 2, 0, 255));
        }
    }
}

// The scene and its grey tone, made once per size for all benchmarks of a run.
struct Scene {
    explicit Scene(PictureSize size) : colour(size), grey(size.height, size.width) {
        paintScene(colour);
        Picture scratch(size);
        greyTone(colour.constRows(), scratch.rows(), grey);
        greyMat = cv::Mat(size.height, size.width, CV_8UC1);
        for (int i = 0; i < size.height; ++i)
            std::copy(grey[i], grey[i] + size.width, greyMat.ptr<std::uint8_t>(i));
    }
    Picture colour;
    ByteMatrix grey;
    cv::Mat greyMat;  // the same grey image for OpenCV
};

inline Scene& scene(PictureSize size) {
    static Scene large(kPictureSizes[0]);
    static Scene small(kPictureSizes[1]);
    return size.width == kPictureSizes[0].width ? large : small;
}

}  // namespace greylab::bench
