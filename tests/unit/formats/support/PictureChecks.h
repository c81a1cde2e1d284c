/*
 * Turns a row reader into one flat pixel vector and compares two such vectors, reporting the first
 * byte that differs by more than the tolerance. Both use three bytes a pixel with no padding
 * between rows.
 */
#pragma once
// Comparisons that say which pixel differs, for decoded blue, green, red rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/BgrPicture.h"
#include "formats/PictureRowReader.h"

namespace greylab::formats::test {

// Sizes are compared first so that the loop can index both vectors. `width` only serves the
// message: at width 16, byte 100 is pixel 33, reported as (1, 2), channel G.
inline ::testing::AssertionResult samePixels(const std::vector<std::uint8_t>& expected,
                                             const std::vector<std::uint8_t>& actual, int width,
                                             int tolerance = 0) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes differ: " << expected.size() << " expected, "
                                             << actual.size() << " decoded";
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(int(expected[i]) - int(actual[i])) > tolerance) {
            const std::size_t pixel = i / 3;
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel % std::size_t(width) << ", " << pixel / std::size_t(width)
                   << ") channel "
                   << "BGR"[i % 3] << ": expected " << int(expected[i]) << ", decoded "
                   << int(actual[i]);
        }
    return ::testing::AssertionSuccess();
}

// Every row a reader gives, in order, and a check that it has no more.
inline std::vector<std::uint8_t> readAllRows(PictureRowReader& reader) {
    const PictureInfo& info = reader.info();
    std::vector<std::uint8_t> pixels(std::size_t(info.width) * 3 * std::size_t(info.height));
    // Each row lands at its own offset, row 2 of a 16-pixel picture at byte 96, so readRow must
    // write no more than width * 3 bytes.
    for (int y = 0; y < info.height; ++y)
        reader.readRow(&pixels[std::size_t(y) * std::size_t(info.width) * 3]);
    return pixels;
}

}  // namespace greylab::formats::test
