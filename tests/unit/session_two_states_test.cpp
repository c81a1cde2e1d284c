// Working states are independent values: two pictures worked on at once, each with its own
// state on its own thread, give exactly what each gives alone. Run under ThreadSanitizer by
// `make test-tsan`, which also proves that no step reaches a state it was not given. Each
// worker's matrices reuse the blocks of its own pool.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "pixels/BlockPool.h"
#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Steps.h"
#include "tests/unit/support/RandomPicture.h"

namespace greylab {
namespace {

using testing::randomPicture;

struct PictureRun {
    TBitmap picture;
    std::vector<Step> steps;
    int repeats;
};

// The result's bytes and the grey matrix after the steps, on a state whose matrices take
// their blocks from `blocks` (none: fresh memory).
std::vector<std::uint8_t> process(const PictureRun& run, BlockPool* blocks = nullptr) {
    TPicture picture;
    picture.Assign(run.picture);
    ImageState state(blocks);
    EXPECT_FALSE(runSteps(state, picture, run.steps));
    std::vector<std::uint8_t> bytes;
    const TBitmap& result = picture.Bitmap();
    for (int y = 0; y < result.Height(); ++y) {
        bytes.insert(bytes.end(), result.ScanLine(y),
                     result.ScanLine(y) + 3 * static_cast<std::size_t>(result.Width()));
        bytes.insert(bytes.end(), state.GreyMatrix()[y],
                     state.GreyMatrix()[y] + state.GreyMatrix().cols());
    }
    bytes.push_back(static_cast<std::uint8_t>(state.Threshold));
    return bytes;
}

TEST(TwoWorkingStates, OnTwoThreadsGiveWhatEachGivesAlone) {
    const PictureRun runs[2] = {
        {randomPicture(61, 47, 1), parseStepList("grey,filter=sobel-x,threshold=40"), 20},
        {randomPicture(38, 70, 2), parseStepList("grey,threshold=200,filter=unsharp,grey"), 20},
    };
    const std::vector<std::uint8_t> alone[2] = {process(runs[0]), process(runs[1])};
    ASSERT_NE(alone[0], alone[1]);

    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < runs[t].repeats; ++i)
                same[t] = same[t] && process(runs[t]) == alone[t];
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

// A worker's next picture of the size just done works in the blocks the last one gave back
// to the worker's pool, and gives what fresh memory gives; two workers' pools are their own.
TEST(TwoWorkingStates, EachWorkerReusesTheBlocksOfItsOwnPool) {
    // The grey and filtered matrices are large enough (over 1 MiB) to be pooled.
    const PictureRun run{randomPicture(1100, 1000, 3),
                         parseStepList("grey,filter=sobel-x,threshold=90"), 3};
    const std::vector<std::uint8_t> fresh = process(run);

    BlockPool pools[2];
    bool same[2] = {true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < run.repeats; ++i)
                same[t] = same[t] && process(run, &pools[t]) == fresh;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);

    for (BlockPool& pool : pools) {
        const std::size_t kept = pool.keptBytes();
        EXPECT_GE(kept, std::size_t{1100} * 1000);
        // Taken again and given back: the same blocks, no more.
        EXPECT_EQ(process(run, &pool), fresh);
        EXPECT_EQ(pool.keptBytes(), kept);
    }
}

// One thread, two states held at once: steps on one leave the other as it was.
TEST(TwoWorkingStates, StepsChangeOnlyTheStateTheyAreGiven) {
    TPicture first;
    TPicture second;
    first.Assign(randomPicture(9, 6, 3));
    second.Assign(randomPicture(5, 4, 4));
    ImageState a;
    ImageState b;
    ASSERT_FALSE(runSteps(a, first, parseStepList("grey,threshold=17")));
    ASSERT_FALSE(runSteps(b, second, parseStepList("grey")));
    EXPECT_EQ(a.Threshold, 17);
    EXPECT_EQ(b.Threshold, 128);
    EXPECT_EQ(a.GreyMatrix().rows(), 6);
    EXPECT_EQ(b.GreyMatrix().rows(), 4);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 9; ++j)
            EXPECT_TRUE(a.GreyMatrix()[i][j] == 0 || a.GreyMatrix()[i][j] == 255);
    const ImageState fresh;
    EXPECT_FALSE(fresh.ImageLoaded);
    EXPECT_EQ(fresh.SelectedMask(), -1);
}

}  // namespace
}  // namespace greylab
