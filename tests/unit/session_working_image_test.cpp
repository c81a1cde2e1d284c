// The windows' whole-picture passes run the step chain over memory. They must give, byte for
// byte, what imaging's whole-picture walks give: into the working grey image in place, and
// into the result view, whether the view holds the whole picture, fewer rows or fewer
// columns, or is the grey tone's own source; on pictures of 1 to 3 rows and columns and a
// few larger ones, for every mask, a threshold, and a threshold then a mask.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Binarise.h"
#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyTone.h"
#include "session/StepPlan.h"
#include "session/WorkingImagePasses.h"
#include "tests/unit/support/ImagingImages.h"

namespace greylab {
namespace {

using testing::randomMatrix;

// 24-bit rows with a gap after each, marked, so that a write past a row's end shows.
struct Pixels {
    Pixels(int rowCount, int pixelsPerRow, std::uint32_t seed)
        : height(rowCount),
          width(pixelsPerRow),
          stride(3 * static_cast<std::size_t>(pixelsPerRow) + 5) {
        const ByteMatrix noise = randomMatrix(height, static_cast<int>(stride), seed);
        for (int i = 0; i < height; ++i) bytes.insert(bytes.end(), noise[i], noise[i] + stride);
    }
    Bgr24Rows rows() { return {bytes.data(), static_cast<std::ptrdiff_t>(stride), height, width}; }
    ConstBgr24Rows constRows() const {
        return {bytes.data(), static_cast<std::ptrdiff_t>(stride), height, width};
    }
    int height, width;
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
};

ByteMatrix copyOf(const ByteMatrix& m) {
    ByteMatrix copy(m.rows(), m.cols());
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) copy[i][j] = m[i][j];
    return copy;
}

void expectSameMatrix(const ByteMatrix& actual, const ByteMatrix& expected) {
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (int i = 0; i < expected.rows(); ++i)
        for (int j = 0; j < expected.cols(); ++j)
            ASSERT_EQ(actual[i][j], expected[i][j]) << "grey cell " << i << ", " << j;
}

struct Shape {
    int height, width;          // the picture and its grey image
    int viewHeight, viewWidth;  // the result view
};

std::vector<Shape> shapes() {
    std::vector<Shape> all;
    for (int height = 1; height <= 3; ++height)
        for (int width = 1; width <= 3; ++width) all.push_back({height, width, height, width});
    for (const auto& [h, w] : std::vector<std::pair<int, int>>{{7, 4}, {5, 70}, {40, 33}}) {
        all.push_back({h, w, h, w});
        all.push_back({h, w, h - 1, w});            // fewer rows shown
        all.push_back({h, w, h, w - 2});            // fewer columns shown
        all.push_back({h, w, h - 2, (w + 1) / 2});  // both
    }
    return all;
}

std::string describe(const Shape& s) {
    return std::to_string(s.width) + " x " + std::to_string(s.height) + ", view " +
           std::to_string(s.viewWidth) + " x " + std::to_string(s.viewHeight);
}

TEST(WorkingImagePasses, GreyToneGivesTheWholeWalks) {
    std::uint32_t seed = 1;
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(describe(s));
        const Pixels source(s.height, s.width, seed++);
        // Into a view of its own.
        Pixels view(s.viewHeight, s.viewWidth, seed), expectedView = view;
        ByteMatrix grey(s.height, s.width), expectedGrey(s.height, s.width);
        greyToneIntoWorkingImage(source.constRows(), grey, view.rows());
        greyTone(source.constRows(), expectedView.rows(), expectedGrey);
        EXPECT_EQ(view.bytes, expectedView.bytes);
        expectSameMatrix(grey, expectedGrey);
        // Over its own source, as when a picture is turned grey once.
        if (s.viewHeight == s.height && s.viewWidth == s.width) {
            Pixels inPlace = source, expectedInPlace = source;
            greyToneIntoWorkingImage(inPlace.constRows(), grey, inPlace.rows());
            greyToneInPlace(expectedInPlace.rows(), expectedGrey);
            EXPECT_EQ(inPlace.bytes, expectedInPlace.bytes);
            expectSameMatrix(grey, expectedGrey);
        }
    }
}

TEST(WorkingImagePasses, ThresholdAndMasksInPlaceGiveTheWholeWalks) {
    std::uint32_t seed = 100;
    for (const Shape& s : shapes()) {
        const ByteMatrix original = randomMatrix(s.height, s.width, seed++);
        const Pixels blankView(s.viewHeight, s.viewWidth, seed++);
        {
            SCOPED_TRACE(describe(s) + ", threshold=120");
            ByteMatrix grey = copyOf(original), expectedGrey = copyOf(original);
            Pixels view = blankView, expectedView = blankView;
            runOnWorkingImage(planOnGreyImage({Step{Step::Kind::Threshold, 120, 0}}), grey,
                              s.viewHeight, s.viewWidth, view.rows());
            binariseInPlace(expectedGrey, expectedView.rows(), 120);
            EXPECT_EQ(view.bytes, expectedView.bytes);
            expectSameMatrix(grey, expectedGrey);
        }
        for (const FilterMask& mask : kFilterMaskTable) {
            SCOPED_TRACE(describe(s) + ", filter=" + std::string(mask.shortName));
            const Step filter{Step::Kind::Filter, 0, mask.row};
            ByteMatrix grey = copyOf(original), expectedGrey = copyOf(original);
            Pixels view = blankView, expectedView = blankView;
            runOnWorkingImage(planOnGreyImage({filter}), grey, s.height, s.width, view.rows());
            convolve3x3InPlace(expectedGrey, s.height, s.width, mask.weights.data(), mask.timesNine,
                               expectedView.rows());
            EXPECT_EQ(view.bytes, expectedView.bytes);
            expectSameMatrix(grey, expectedGrey);

            // Into a grey image of its own, as a pending selection is settled.
            ByteMatrix filtered(s.height, s.width), expectedFiltered(s.height, s.width);
            runOnGreyImage(planOnGreyImage({filter}), original, filtered);
            filter3x3(original, s.height, s.width, mask.weights.data(), mask.timesNine,
                      expectedFiltered);
            expectSameMatrix(filtered, expectedFiltered);

            // A threshold, then the mask, in one pass over the full view.
            if (s.viewHeight != s.height || s.viewWidth != s.width) continue;
            grey = copyOf(original);
            expectedGrey = copyOf(original);
            view = blankView;
            expectedView = blankView;
            runOnWorkingImage(planOnGreyImage({Step{Step::Kind::Threshold, 90, 0}, filter}), grey,
                              s.height, s.width, view.rows());
            binariseInPlace(expectedGrey, expectedView.rows(), 90);
            convolve3x3InPlace(expectedGrey, s.height, s.width, mask.weights.data(), mask.timesNine,
                               expectedView.rows());
            EXPECT_EQ(view.bytes, expectedView.bytes);
            expectSameMatrix(grey, expectedGrey);
        }
    }
}

}  // namespace
}  // namespace greylab
