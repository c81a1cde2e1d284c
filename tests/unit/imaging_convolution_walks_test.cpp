// The convolution's three walks agree cell for cell: the top-left walk (what a preview
// shows) and the in-place walk (filtering "ok" without a filter matrix) give exactly the
// cells of the whole convolution, under every kernel target, for every mask of the table
// and for a mask only the general rule takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/KernelTarget.h"
#include "tests/unit/support/ImagingImages.h"
#include "tests/unit/support/ImagingTargets.h"

namespace greylab {
namespace {

using testing::Bgr24Image;
using testing::filledMatrix;
using testing::randomMatrix;
using testing::sameMatrix;

struct MaskCase {
    const float* weights;
    bool timesNine;
    int row;  // -1: not a row of the table
};

// Fractional weights that no vector kernel takes.
constexpr float kGeneralMask[9] = {0.5f, -1.25f, 2.0f, 0.75f, 3.5f, -0.25f, 1.0f, -2.5f, 0.125f};

std::vector<MaskCase> maskCases() {
    std::vector<MaskCase> cases;
    for (int k = 0; k < kMaskCount; ++k)
        cases.push_back({&FilterMasks[9 * k], k == kUnsharpMask, k});
    cases.push_back({kGeneralMask, false, -1});
    cases.push_back({kGeneralMask, true, -1});
    return cases;
}

// Heights and widths around the vector sizes and below the 3 the mask needs.
constexpr std::array<std::pair<int, int>, 9> kSizes = {
    {{1, 1}, {2, 5}, {5, 2}, {3, 3}, {3, 17}, {4, 33}, {17, 31}, {9, 70}, {33, 130}}};

ByteMatrix wholeConvolution(const ByteMatrix& source, const MaskCase& mask) {
    ByteMatrix whole = filledMatrix(source.rows(), source.cols(), 0);
    convolve3x3(source, source.rows(), source.cols(), mask.weights, mask.timesNine, whole);
    return whole;
}

TEST(ConvolutionWalks, TopLeftGivesTheWholeConvolutionsCellsItShows) {
    testing::forEachKernelTarget([] {
        for (const MaskCase& mask : maskCases())
            for (const auto& [height, width] : kSizes) {
                SCOPED_TRACE(::testing::Message()
                             << "mask " << mask.row << ", x9 " << mask.timesNine << ", " << height
                             << " x " << width);
                const ByteMatrix source =
                    randomMatrix(height, width, static_cast<std::uint32_t>(7 * height + width));
                const ByteMatrix whole = wholeConvolution(source, mask);
                for (const auto& [rows, cols] : {std::pair{1, 1},
                                                 {2, 3},
                                                 {3, 2},
                                                 {height - 1, width - 1},
                                                 {height, width},
                                                 {height + 4, width + 9},
                                                 {height / 2 + 1, width / 2 + 2}}) {
                    if (rows <= 0 || cols <= 0) continue;
                    const int shownRows = std::min(rows, height);
                    const int shownCols = std::min(cols, width);
                    ByteMatrix shown = filledMatrix(shownRows, shownCols, 0);
                    convolve3x3TopLeft(source, height, width, mask.weights, mask.timesNine, rows,
                                       cols, shown);
                    const ByteMatrix expected = testing::matrixOf(
                        shownRows, shownCols, [&](int i, int j) { return int{whole[i][j]}; });
                    EXPECT_TRUE(sameMatrix(shown, expected, &source))
                        << "showing " << rows << " x " << cols;
                }
            }
    });
}

TEST(ConvolutionWalks, InPlaceReplacesTheMatrixAndWritesEveryRow) {
    testing::forEachKernelTarget([] {
        for (const MaskCase& mask : maskCases())
            for (const auto& [height, width] : kSizes) {
                SCOPED_TRACE(::testing::Message()
                             << "mask " << mask.row << ", x9 " << mask.timesNine << ", " << height
                             << " x " << width);
                const ByteMatrix source =
                    randomMatrix(height, width, static_cast<std::uint32_t>(11 * height + width));
                // The whole walk leaves the outermost cells as the target held them: 0.
                const ByteMatrix expected = wholeConvolution(source, mask);

                ByteMatrix matrix =
                    randomMatrix(height, width, static_cast<std::uint32_t>(11 * height + width));
                Bgr24Image view(height, width);
                convolve3x3InPlace(matrix, height, width, mask.weights, mask.timesNine,
                                   view.rows());
                EXPECT_TRUE(sameMatrix(matrix, expected, &source));
                EXPECT_TRUE(view.greyPixels(height, width,
                                            [&](int i, int j) { return int{expected[i][j]}; }));
                EXPECT_TRUE(view.fillerUntouched());
            }
    });
}

// A view smaller than the matrix gets only its own pixels; the matrix is still whole.
TEST(ConvolutionWalks, InPlaceWritesAViewOnlyWithinItsSize) {
    const ByteMatrix source = randomMatrix(20, 40, 3);
    const MaskCase sobelX{&FilterMasks[9 * 3], false, 3};
    const ByteMatrix expected = wholeConvolution(source, sobelX);
    ByteMatrix matrix = randomMatrix(20, 40, 3);
    Bgr24Image view(20, 40);
    convolve3x3InPlace(matrix, 20, 40, sobelX.weights, false, view.rows(12, 25));
    EXPECT_TRUE(sameMatrix(matrix, expected, &source));
    EXPECT_TRUE(view.greyPixels(12, 25, [&](int i, int j) { return int{expected[i][j]}; }));
    EXPECT_TRUE(view.untouchedOutside(12, 25));
}

// The walks above run under every target this machine has and the kernels were built for;
// the best of them, AVX-512 where the CPU has it, must be among them.
TEST(ConvolutionWalks, RunUnderTheBestTargetOfThisMachine) {
    const std::vector<std::int64_t> targets = testing::kernelTargets();
    std::string names;
    for (const std::int64_t target : targets) names += std::string(hwy::TargetName(target)) + " ";
    RecordProperty("kernel_targets", names);
    std::printf("kernel targets run: %s\n", names.c_str());
    ASSERT_FALSE(targets.empty());
    hwy::SetSupportedTargetsForTest(0);
    EXPECT_STREQ(hwy::TargetName(targets.front()), kernelTargetName());
    if ((hwy::SupportedTargets() & HWY_AVX3) != 0) {
        EXPECT_NE(names.find("AVX3"), std::string::npos) << "the CPU has AVX-512";
    }
}

}  // namespace
}  // namespace greylab
