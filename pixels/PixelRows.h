#pragma once
// A view of 24-bit pixel rows (blue, green, red) that the core walks without knowing the
// bitmap class: row i starts at first + i * stride. Only the first 3 * width bytes of a
// row belong to pixels; the filler bytes after them are never touched.

#include <cstddef>
#include <cstdint>

namespace greylab {

struct Bgr24Rows {
    std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    int height = 0;
    int width = 0;

    std::uint8_t* row(int i) const noexcept {
        return first + static_cast<std::ptrdiff_t>(i) * stride;
    }
};

struct ConstBgr24Rows {
    const std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    int height = 0;
    int width = 0;

    const std::uint8_t* row(int i) const noexcept {
        return first + static_cast<std::ptrdiff_t>(i) * stride;
    }
};

}  // namespace greylab
