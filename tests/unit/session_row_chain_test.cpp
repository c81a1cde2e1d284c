// The row chain gives the pictures of the windows' own steps: the whole path (the picture
// opened whole and run through the windows' steps) and the chain (the same steps planned
// before any pixel is read, then run row by row, to 24-bit rows or to grey values, from
// colour rows or from grey ones), on pictures of 1 to 3 rows and columns and a few larger
// ones, for every mask of the table, for chains, and for lists the steps refuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/FilterMasks.h"
#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/RowChain.h"
#include "session/StepPlan.h"
#include "session/Steps.h"
#include "tests/unit/support/RandomPicture.h"

namespace greylab {
namespace {

using testing::randomPicture;

struct Outcome {
    std::string refusal;                 // empty when no step was refused
    std::vector<std::uint8_t> pixels;    // the result's 24-bit rows, packed, top row first
    std::vector<std::uint8_t> grey;      // the chain's grey values, when it has a grey tone
    std::vector<std::uint8_t> fromGrey;  // the steps after the last grey on grey rows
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

// Rows written where they lie in one block, each finished in order.
class InPlace final : public ChainRowSink {
  public:
    InPlace(std::vector<std::uint8_t>& cells, std::size_t width) : cells_(cells), width_(width) {}
    std::uint8_t* rowFor(int row) override {
        return cells_.data() + static_cast<std::size_t>(row) * width_;
    }
    void finished(int row) override {
        EXPECT_EQ(row, finished_) << "rows finish in order";
        ++finished_;
    }
    int finishedRows() const { return finished_; }

  private:
    std::vector<std::uint8_t>& cells_;
    std::size_t width_;
    int finished_ = 0;
};

Outcome streamedPath(const TBitmap& loaded, const std::vector<Step>& steps) {
    const StepPlan plan = planSteps(steps);
    Outcome outcome;
    if (plan.refusal) {
        outcome.refusal = plan.refusal.Sentence();
        return outcome;
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(loaded.Width());
    RowHandOff keepPixels(rowBytes, [&](const std::uint8_t* bgr) {
        outcome.pixels.insert(outcome.pixels.end(), bgr, bgr + rowBytes);
    });
    RowChain pipeline(loaded.Width(), loaded.Height(), plan, RowChain::Output::Bgr24, keepPixels);
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < loaded.Height(); ++y) {
        // The pipeline gets a row of its own, as a decoder's row would be.
        std::memcpy(row.data(), loaded.ScanLine(y), rowBytes);
        pipeline.push(row.data());
    }
    if (!plan.grey) return outcome;

    // Grey values written where they lie, as into an array.
    const std::size_t width = static_cast<std::size_t>(loaded.Width());
    const std::size_t cellCount = width * static_cast<std::size_t>(loaded.Height());
    outcome.grey.resize(cellCount);
    InPlace values(outcome.grey, width);
    RowChain greyChain(loaded.Width(), loaded.Height(), plan, RowChain::Output::GreyValues, values);
    for (int y = 0; y < loaded.Height(); ++y) greyChain.push(loaded.ScanLine(y));
    EXPECT_EQ(values.finishedRows(), loaded.Height());

    // The grey tone first, then the rest of the plan on its grey rows.
    std::vector<std::uint8_t> greyTone(cellCount);
    InPlace tones(greyTone, width);
    RowChain tone(loaded.Width(), loaded.Height(), planOnGreyImage({}),
                  RowChain::Output::GreyValues, tones);
    for (int y = 0; y < loaded.Height(); ++y) tone.push(loaded.ScanLine(y));
    outcome.fromGrey.resize(cellCount);
    InPlace fromGrey(outcome.fromGrey, width);
    RowChain rest(loaded.Width(), loaded.Height(), planOnGreyImage(plan.afterGrey),
                  RowChain::Output::GreyValues, fromGrey);
    for (int y = 0; y < loaded.Height(); ++y)
        rest.pushGrey(greyTone.data() + static_cast<std::size_t>(y) * width);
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

bool hasGreyStep(const std::vector<Step>& steps) {
    for (const Step& step : steps)
        if (step.kind == Step::Kind::Grey) return true;
    return false;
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

TEST(RowChain, GivesThePicturesOfTheWholeSteps) {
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
            if (streamed.refusal.empty() && hasGreyStep(steps)) {
                // Grey values are the result's pixels, one byte each.
                ASSERT_EQ(streamed.grey.size(), whole.pixels.size() / 3);
                ASSERT_EQ(streamed.fromGrey, streamed.grey);
                for (std::size_t i = 0; i < streamed.grey.size(); ++i)
                    ASSERT_EQ(streamed.grey[i], whole.pixels[3 * i]) << "grey value " << i;
            }
        }
    }
}

// The refusals the plan finds without a pixel are the sentences the windows show, in the
// windows' order.
TEST(RowChain, PlansMeetTheWindowsRefusals) {
    EXPECT_FALSE(planSteps(parseStepList("grey,filter=0")).refusal);
    EXPECT_STREQ(planSteps(parseStepList("threshold=1")).refusal.Sentence(),
                 "The image needs to be converted to grey tone!");
    EXPECT_STREQ(planSteps(parseStepList("filter=unsharp,grey")).refusal.Sentence(),
                 "The image needs to be converted to grey tone!");
}

}  // namespace
}  // namespace greylab
