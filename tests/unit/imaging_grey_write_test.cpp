// The grey write of a byte matrix into 24-bit rows.

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/GreyWrite.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::Bgr24Image;

TEST(GreyWrite, StoresEachCellIntoAllThreeBytesAndNoFillerByte) {
    for (int width : {1, 2, 3, 5, 7, 15, 16, 17, 31, 33, 63, 65, 67, 130}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const int height = 4;
        const ByteMatrix grey =
            testing::randomMatrix(height, width, static_cast<std::uint32_t>(width));
        testing::forEachKernelTarget([&] {
            Bgr24Image target(height, width);
            greyWrite(grey, target.rows());
            EXPECT_TRUE(target.greyPixels(height, width, [&](int i, int j) { return grey[i][j]; }));
            EXPECT_TRUE(target.fillerUntouched());
        });
    }
}

TEST(GreyWrite, OneByOneTouchesOnlyTheFirstThreeBytes) {
    testing::forEachKernelTarget([] {
        Bgr24Image target(1, 1);
        const ByteMatrix grey = testing::filledMatrix(1, 1, 200);
        greyWrite(grey, target.rows());
        EXPECT_EQ(target.at(0, 0, 0), 200);
        EXPECT_EQ(target.at(0, 0, 1), 200);
        EXPECT_EQ(target.at(0, 0, 2), 200);
        EXPECT_TRUE(target.untouchedOutside(1, 1));  // byte 3, the filler, and beyond
    });
}

// The walk covers the smaller height and the smaller width of matrix and target; a target
// that claims fewer rows or pixels than its storage holds is written only where it claims.
TEST(GreyWrite, IsBoundedByMatrixAndTarget) {
    struct Case {
        int matrixHeight, matrixWidth, targetHeight, targetWidth;
    };
    constexpr Case kCases[] = {
        {5, 9, 5, 9}, {3, 9, 5, 9}, {5, 4, 5, 9}, {5, 9, 2, 9},
        {5, 9, 5, 6}, {0, 0, 5, 9}, {5, 9, 0, 9}, {5, 40, 5, 37},
    };
    for (const auto& c : kCases) {
        const int height = std::min(c.matrixHeight, c.targetHeight);
        const int width = std::min(c.matrixWidth, c.targetWidth);
        SCOPED_TRACE(::testing::Message() << "walk " << height << "x" << width);
        const ByteMatrix grey = testing::matrixOf(c.matrixHeight, c.matrixWidth,
                                                  [](int i, int j) { return 10 * i + j; });
        Bgr24Image target(5, 40);

        greyWrite(grey, target.rows(c.targetHeight, c.targetWidth));

        EXPECT_TRUE(target.greyPixels(height, width, [](int i, int j) { return 10 * i + j; }));
        EXPECT_TRUE(target.untouchedOutside(height, width));
    }
}

// Every row layout (see forEachRowLayout), with both kinds of stores.
TEST(GreyWriteRow, EveryAlignmentWithEitherKindOfStores) {
    testing::forEachRowLayout([&](RowStores stores, std::size_t offset, std::size_t width) {
        std::vector<std::uint8_t> grey(width);
        for (std::size_t j = 0; j < width; ++j)
            grey[j] = static_cast<std::uint8_t>(j * 37 + offset);
        testing::forEachKernelTarget([&] {
            testing::MarkedBytes target(3 * width, offset);
            greyWriteRow(grey.data(), target.data(), width, stores);
            for (std::size_t j = 0; j < width; ++j)
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_EQ(target[3 * j + c], grey[j]) << "pixel " << j;
            EXPECT_TRUE(target.surroundingsUntouched());
        });
    });
}

// A picture whose 24-bit output outgrows the caches takes the streamed stores in the walk.
TEST(GreyWrite, LargePicture) {
    const int height = 1900, width = 6001;
    ASSERT_EQ(rowStoresFor(3u * height * width), RowStores::Streamed);
    const ByteMatrix grey = testing::randomMatrix(height, width, 9);
    Bgr24Image target(height, width);
    greyWrite(grey, target.rows());
    EXPECT_TRUE(target.greyPixels(height, width, [&](int i, int j) { return grey[i][j]; }));
    EXPECT_TRUE(target.fillerUntouched());
}

}  // namespace
}  // namespace greylab
