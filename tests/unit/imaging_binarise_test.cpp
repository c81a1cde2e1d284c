// The binarisation rule and its two walks: the preview and "ok" (in place).

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "imaging/Binarise.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::Bgr24Image;

// Checks the turning of grey bytes into 0 or 255 at three levels: the rule for one value, the row
// functions and the walks over whole matrices. Expected values come from expectedBinary, and the
// table pairs each threshold with its first white grey, so out-of-range thresholds are judged by a
// number written down beforehand. The table-driven walk tests and the row test repeat their checks
// inside forEachKernelTarget, while the bounds and large-picture tests call the walks directly.
// Besides the pixels, the walk and row tests check that nothing around them was written.
struct ThresholdCase {
    std::int32_t threshold;
    int firstWhite;  // the smallest grey value that becomes 255; 256 when none does
};

// Thresholds inside, at the ends of and far outside the byte range.
constexpr ThresholdCase kThresholds[] = {
    {0, 0},     {1, 1},     {57, 57}, {100, 100},     {128, 128},
    {255, 255}, {256, 256}, {-5, 0},  {INT32_MIN, 0}, {INT32_MAX, 256},
};

// The comparison is inclusive and made in int, so that 256 can stand for "never white": grey 255
// against 256 gives 0. Tests with a fixed threshold of 57 or 100 pass it directly, because inside
// the byte range the threshold is itself the first white value.
int expectedBinary(int grey, int firstWhite) { return grey >= firstWhite ? 255 : 0; }

TEST(BinariseRule, WhiteFromTheThresholdUpwards) {
    for (const auto& c : kThresholds) {
        SCOPED_TRACE(::testing::Message() << "threshold " << c.threshold);
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        for (int g = 0; g < 256; ++g)
            ASSERT_EQ(binarise(static_cast<std::uint8_t>(g), c.threshold),
                      expectedBinary(g, c.firstWhite))
                << "grey " << g;
    }
}

// A matrix holding every grey value, at widths around the vector widths.
ByteMatrix everyGreyValue(int height, int width) {
    // Cells are numbered row by row and wrapped at 256: at width 130, row 1 starts at 130 and its
    // column 126 is 0 again.
    return testing::matrixOf(height, width,
                             [width](int i, int j) { return (i * width + j) % 256; });
}

// The smallest widths do not fill even a 16-byte vector, and at 257 a single row already runs
// through all 256 greys.
constexpr int kWidths[] = {1, 3, 5, 7, 16, 17, 31, 33, 63, 65, 67, 130, 257};

TEST(Binarise, PreviewWritesTheRuleAndLeavesTheMatrix) {
    testing::forEachKernelTarget([] {
        for (int width : kWidths)
            for (const auto& c : kThresholds) {
                SCOPED_TRACE(::testing::Message()
                             << "width " << width << ", threshold " << c.threshold);
                const int height = 3;
                const ByteMatrix grey = everyGreyValue(height, width);
                Bgr24Image target(height, width);

                binarise(grey, target.rows(), c.threshold);

                EXPECT_TRUE(target.greyPixels(height, width, [&](int i, int j) {
                    return expectedBinary(grey[i][j], c.firstWhite);
                }));
                EXPECT_TRUE(target.fillerUntouched());
                // The generator depends only on the size, so a second call yields the contents
                // from before the walk.
                EXPECT_TRUE(testing::sameMatrix(grey, everyGreyValue(height, width)));
            }
    });
}

TEST(Binarise, InPlaceWritesTheRuleIntoMatrixAndTarget) {
    testing::forEachKernelTarget([] {
        for (int width : kWidths)
            for (const auto& c : kThresholds) {
                SCOPED_TRACE(::testing::Message()
                             << "width " << width << ", threshold " << c.threshold);
                const int height = 3;
                // The expected values must come from this separate matrix. Read from grey after
                // the call, they would compare the output with itself: at threshold 100, any
                // mixture of 0 and 255 maps onto itself and would pass.
                const ByteMatrix original = everyGreyValue(height, width);
                ByteMatrix grey = everyGreyValue(height, width);
                Bgr24Image target(height, width);

                binariseInPlace(grey, target.rows(), c.threshold);

                const auto expected = [&](int i, int j) {
                    return expectedBinary(original[i][j], c.firstWhite);
                };
                EXPECT_TRUE(testing::sameMatrix(grey, testing::matrixOf(height, width, expected)));
                EXPECT_TRUE(target.greyPixels(height, width, expected));
                EXPECT_TRUE(target.fillerUntouched());
            }
    });
}

// Both walks cover the smaller height and width of matrix and target; the in-place walk
// leaves the matrix cells outside them as they were.
TEST(Binarise, IsBoundedByMatrixAndTarget) {
    struct Case {
        int matrixHeight, matrixWidth, targetHeight, targetWidth;
    };
    // In turn the target is shorter, the target narrower, the matrix shorter, the matrix narrower
    // and the matrix empty. The last case walks 66 of 70 columns, so four cells at the end of each
    // matrix row must keep their grey.
    constexpr Case kCases[] = {
        {4, 9, 2, 9}, {4, 9, 4, 5}, {2, 9, 4, 9}, {4, 3, 4, 9}, {0, 0, 4, 9}, {4, 70, 4, 66},
    };
    constexpr std::int32_t kThreshold = 100;
    for (const auto& c : kCases) {
        const int height = std::min(c.matrixHeight, c.targetHeight);
        const int width = std::min(c.matrixWidth, c.targetWidth);
        SCOPED_TRACE(::testing::Message() << "walk " << height << "x" << width);
        // Both sides of threshold 100 occur even in the matrix of three columns: row 0 holds 0,
        // 13, 26 and row 2 holds 80, 93, 106.
        const auto value = [](int i, int j) { return (40 * i + 13 * j) % 256; };
        const auto binary = [&](int i, int j) { return expectedBinary(value(i, j), kThreshold); };

        const ByteMatrix grey = testing::matrixOf(c.matrixHeight, c.matrixWidth, value);
        // The image has the largest target size of the cases, and rows() hands the walk only the
        // case's part of it, which leaves pixels outside to check.
        Bgr24Image preview(4, 70);
        binarise(grey, preview.rows(c.targetHeight, c.targetWidth), kThreshold);
        EXPECT_TRUE(preview.greyPixels(height, width, binary));
        EXPECT_TRUE(preview.untouchedOutside(height, width));

        ByteMatrix inPlace = testing::matrixOf(c.matrixHeight, c.matrixWidth, value);
        Bgr24Image result(4, 70);
        binariseInPlace(inPlace, result.rows(c.targetHeight, c.targetWidth), kThreshold);
        EXPECT_TRUE(result.greyPixels(height, width, binary));
        EXPECT_TRUE(result.untouchedOutside(height, width));
        EXPECT_TRUE(testing::sameMatrix(
            inPlace, testing::matrixOf(c.matrixHeight, c.matrixWidth, [&](int i, int j) {
                return i < height && j < width ? binary(i, j) : value(i, j);
            })));
    }
}

// Every row layout (see forEachRowLayout), with both kinds of stores.
TEST(BinariseRow, EveryAlignmentWithEitherKindOfStores) {
    constexpr std::int32_t kThreshold = 100;
    testing::forEachRowLayout([&](RowStores stores, std::size_t offset, std::size_t width) {
        std::vector<std::uint8_t> original(width);
        // The step 37 is odd, so 256 consecutive pixels take 256 different values before the
        // cast's wrap-around repeats them.
        for (std::size_t j = 0; j < width; ++j)
            original[j] = static_cast<std::uint8_t>(j * 37 + offset);
        testing::forEachKernelTarget([&] {
            testing::MarkedBytes preview(3 * width, offset), result(3 * width, offset);
            // The multiples of offset give the buffers different placements in the same run:
            // offset 1 puts grey at 5, valuesInPlace at 3 and the others at 1.
            testing::MarkedBytes grey(width, 5 * offset % 32), values(width, offset);
            testing::MarkedBytes valuesInPlace(width, 3 * offset % 32);
            std::copy(original.begin(), original.end(), grey.data());
            std::copy(original.begin(), original.end(), valuesInPlace.data());
            binariseRow(original.data(), preview.data(), width, kThreshold, stores);
            binariseRowInPlace(grey.data(), result.data(), width, kThreshold, stores);
            binariseValuesRow(original.data(), values.data(), width, kThreshold, stores);
            // Source and destination are the same bytes here, so each grey value has to be read
            // before its result replaces it.
            binariseValuesRow(valuesInPlace.data(), valuesInPlace.data(), width, kThreshold,
                              stores);
            // One call completes the streamed stores of all four row calls, and it comes before
            // any output is read.
            finishStreamedStores();
            for (std::size_t j = 0; j < width; ++j) {
                const int expected = expectedBinary(original[j], kThreshold);
                ASSERT_EQ(grey[j], expected) << "pixel " << j;
                ASSERT_EQ(values[j], expected) << "grey values only: pixel " << j;
                ASSERT_EQ(valuesInPlace[j], expected) << "grey values in place: pixel " << j;
                // Pixel j fills bytes 3j to 3j + 2, so pixel 5 is bytes 15, 16 and 17, all with
                // the same value.
                for (std::size_t c = 0; c < 3; ++c) {
                    ASSERT_EQ(preview[3 * j + c], expected) << "pixel " << j;
                    ASSERT_EQ(result[3 * j + c], expected) << "pixel " << j;
                }
            }
            EXPECT_TRUE(preview.surroundingsUntouched());
            EXPECT_TRUE(result.surroundingsUntouched());
            EXPECT_TRUE(grey.surroundingsUntouched());
            EXPECT_TRUE(values.surroundingsUntouched());
            EXPECT_TRUE(valuesInPlace.surroundingsUntouched());
        });
    });
}

// A picture whose 24-bit output outgrows the caches takes the streamed stores in the walks.
TEST(Binarise, LargePicture) {
    const int height = 1900, width = 6001;
    // The output is 3 × 1900 × 6001 = 34,205,700 bytes. Should that size stop selecting streamed
    // stores, the test ends here instead of passing on the other kind.
    ASSERT_EQ(rowStoresFor(3u * height * width), RowStores::Streamed);
    constexpr std::int32_t kThreshold = 57;
    ByteMatrix grey = testing::randomMatrix(height, width, 4);
    // The lambda reads grey at the time of each call, so it gives the right answer only while grey
    // still holds the random picture.
    const auto binary = [&](int i, int j) { return expectedBinary(grey[i][j], kThreshold); };
    Bgr24Image preview(height, width);
    binarise(grey, preview.rows(), kThreshold);
    EXPECT_TRUE(preview.greyPixels(height, width, binary));
    EXPECT_TRUE(preview.fillerUntouched());

    // The expected values are stored before the in-place walk overwrites grey, and the checks
    // after it use this matrix instead of the lambda.
    const ByteMatrix expected = testing::matrixOf(height, width, binary);
    Bgr24Image result(height, width);
    binariseInPlace(grey, result.rows(), kThreshold);
    EXPECT_TRUE(testing::sameMatrix(grey, expected));
    EXPECT_TRUE(result.greyPixels(height, width, [&](int i, int j) { return expected[i][j]; }));
    EXPECT_TRUE(result.fillerUntouched());
}

}  // namespace
}  // namespace greylab
