// greylab-batch's two paths give the same picture: the whole path (the picture opened
// whole and run through the windows' own steps) and the streamed path (the same steps
// planned before any pixel is read, then run row by row), on pictures of 1 to 3 rows and
// columns and a few larger ones, for every mask of the table, for chains, and for lists
// the steps refuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "batch/RowPipeline.h"
#include "batch/StepPlan.h"
#include "imaging/FilterMasks.h"
#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Steps.h"
#include "tests/unit/support/RandomPicture.h"

namespace greylab::batch {
namespace {

using testing::randomPicture;

struct Outcome {
    std::string refusal;               // empty when no step was refused
    std::vector<std::uint8_t> pixels;  // the result's 24-bit rows, packed, top row first
};

Outcome wholePath(const TBitmap& loaded, const std::vector<Step>& steps) {
    TPicture picture;
    picture.Assign(loaded);
    ImageState state;
    Outcome outcome;
    if (const Refusal refusal = runSteps(state, picture, steps)) {
        outcome.refusal = refusal.Sentence();
        return outcome;
    }
    const TBitmap& result = picture.Bitmap();
    for (int y = 0; y < result.Height(); ++y)
        outcome.pixels.insert(outcome.pixels.end(), result.ScanLine(y),
                              result.ScanLine(y) + 3 * static_cast<std::size_t>(result.Width()));
    return outcome;
}

Outcome streamedPath(const TBitmap& loaded, const std::vector<Step>& steps) {
    const StepPlan plan = planSteps(steps);
    Outcome outcome;
    if (plan.refusal) {
        outcome.refusal = plan.refusal.Sentence();
        return outcome;
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(loaded.Width());
    RowPipeline pipeline(loaded.Width(), loaded.Height(), plan, [&](const std::uint8_t* bgr) {
        outcome.pixels.insert(outcome.pixels.end(), bgr, bgr + rowBytes);
    });
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < loaded.Height(); ++y) {
        // The pipeline gets a row of its own, as a decoder's row would be.
        std::memcpy(row.data(), loaded.ScanLine(y), rowBytes);
        pipeline.push(row.data());
    }
    return outcome;
}

std::vector<std::vector<Step>> stepLists() {
    std::vector<std::vector<Step>> lists = {
        {},
        parseStepList("grey"),
        parseStepList("grey,threshold=100"),
        parseStepList("grey,threshold=-5,threshold=300"),
        parseStepList("grey,filter=sobel-x,threshold=20,filter=smooth"),
        parseStepList("grey,filter=frei-chen-y,filter=unsharp,threshold=128,grey,filter=8"),
        parseStepList("grey,threshold=90,grey"),
        parseStepList("threshold=3"),    // refused: no grey image yet
        parseStepList("filter=2,grey"),  // refused at the first step
        parseStepList("grey,filter=1,grey,filter=unsharp,filter=laplacian-1"),
    };
    for (const FilterMask& mask : kFilterMaskTable) {
        lists.push_back({Step{Step::Kind::Grey}, Step{Step::Kind::Filter, 0, mask.row}});
        lists.push_back({Step{Step::Kind::Grey}, Step{Step::Kind::Filter, 0, mask.row},
                         Step{Step::Kind::Filter, 0, (mask.row + 3) % kMaskCount}});
    }
    return lists;
}

std::string describe(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        if (!text.empty()) text += ",";
        switch (step.kind) {
            case Step::Kind::Grey:
                text += "grey";
                break;
            case Step::Kind::Threshold:
                text += "threshold=" + std::to_string(step.threshold);
                break;
            case Step::Kind::Filter:
                text +=
                    "filter=" + std::string(kFilterMaskTable[std::size_t(step.maskRow)].shortName);
                break;
        }
    }
    return text.empty() ? "(no steps)" : text;
}

TEST(BatchPaths, WholeAndStreamedGiveTheSamePicture) {
    std::vector<std::pair<int, int>> sizes;  // width, height
    for (int height = 1; height <= 3; ++height)
        for (int width = 1; width <= 3; ++width) sizes.emplace_back(width, height);
    sizes.insert(sizes.end(), {{4, 7}, {17, 5}, {5, 17}, {33, 9}});

    std::uint32_t seed = 1;
    for (const auto& [width, height] : sizes) {
        const TBitmap loaded = randomPicture(width, height, seed++);
        for (const std::vector<Step>& steps : stepLists()) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " +
                         describe(steps));
            const Outcome whole = wholePath(loaded, steps);
            const Outcome streamed = streamedPath(loaded, steps);
            EXPECT_EQ(streamed.refusal, whole.refusal);
            ASSERT_EQ(streamed.pixels.size(), whole.pixels.size());
            for (std::size_t i = 0; i < whole.pixels.size(); ++i)
                ASSERT_EQ(streamed.pixels[i], whole.pixels[i])
                    << "byte " << i << " (row " << i / (3 * std::size_t(width)) << ")";
        }
    }
}

// The refusals the plan finds without a pixel are the sentences the windows show, in the
// windows' order.
TEST(BatchPaths, PlansMeetTheWindowsRefusals) {
    EXPECT_FALSE(planSteps(parseStepList("grey,filter=0")).refusal);
    EXPECT_STREQ(planSteps(parseStepList("threshold=1")).refusal.Sentence(),
                 "The image needs to be converted to grey tone!");
    EXPECT_STREQ(planSteps(parseStepList("filter=unsharp,grey")).refusal.Sentence(),
                 "The image needs to be converted to grey tone!");
}

}  // namespace
}  // namespace greylab::batch
