// Pixel memory: large blocks given back are reused for the next request of the same size,
// and a reused block promised zeroed is zeroed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "pixels/ByteMatrix.h"
#include "pixels/LargeBuffer.h"

namespace greylab {
namespace {

constexpr std::size_t kLarge = std::size_t{3} << 20;  // mapped, and a whole number of pages

bool allZero(const LargeBuffer& buffer) {
    return std::all_of(buffer.data(), buffer.data() + buffer.size(),
                       [](std::uint8_t b) { return b == 0; });
}

class LargeBufferReuse : public ::testing::Test {
  protected:
    void SetUp() override {
        LargeBuffer::setReuseLimit(0);  // start with nothing kept
        LargeBuffer::setReuseLimit(kLimit);
    }
    void TearDown() override { LargeBuffer::setReuseLimit(savedLimit_); }

    static constexpr std::size_t kLimit = std::size_t{64} << 20;

  private:
    std::size_t savedLimit_ = LargeBuffer::reuseLimit();
};

TEST_F(LargeBufferReuse, ABlockGivenBackServesTheNextRequestOfItsSizeCleared) {
    {
        LargeBuffer first(kLarge);
        ASSERT_TRUE(allZero(first));
        std::memset(first.data(), 0xFF, first.size());
    }
    EXPECT_EQ(LargeBuffer::reusableBytes(), kLarge);
    const LargeBuffer second(kLarge);
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);  // taken
    EXPECT_TRUE(allZero(second));
}

TEST_F(LargeBufferReuse, ARequestOfAnotherSizeReleasesWhatIsKept) {
    { LargeBuffer a(kLarge), b(kLarge); }
    EXPECT_EQ(LargeBuffer::reusableBytes(), 2 * kLarge);
    const LargeBuffer other(kLarge + (std::size_t{1} << 20));
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);
    EXPECT_TRUE(allZero(other));
}

TEST_F(LargeBufferReuse, KeepsNoMoreThanItsLimit) {
    {
        std::vector<LargeBuffer> many;
        for (int k = 0; k < 30; ++k) many.emplace_back(kLarge);
    }
    EXPECT_LE(LargeBuffer::reusableBytes(), kLimit);
    EXPECT_GT(LargeBuffer::reusableBytes(), 0u);

    LargeBuffer::setReuseLimit(kLarge);
    EXPECT_LE(LargeBuffer::reusableBytes(), kLarge);
    LargeBuffer::setReuseLimit(0);
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);
    { LargeBuffer unkept(kLarge); }
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);
}

TEST_F(LargeBufferReuse, SmallBlocksAreNotKept) {
    { LargeBuffer small(4096); }
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);
}

// What the windows rely on: a new matrix starts cleared, also in memory an older matrix of
// the same size has just given back.
TEST_F(LargeBufferReuse, ANewMatrixStartsClearedInReusedMemory) {
    const int rows = 1500, cols = 2001;
    {
        ByteMatrix old(rows, cols);
        for (int i = 0; i < rows; ++i) std::memset(old[i], 0xAB, cols);
    }
    ASSERT_GT(LargeBuffer::reusableBytes(), 0u);
    const ByteMatrix fresh(rows, cols);
    EXPECT_EQ(LargeBuffer::reusableBytes(), 0u);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) ASSERT_EQ(fresh[i][j], 0) << "row " << i << ", column " << j;
}

// greylab-batch works on several pictures at once: blocks go back and forth between
// threads, and each must still start cleared.
TEST_F(LargeBufferReuse, ThreadsTakingAndGivingBack) {
    std::vector<std::thread> threads;
    std::vector<int> dirty(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dirty, t] {
            for (int k = 0; k < 20; ++k) {
                LargeBuffer block(kLarge + static_cast<std::size_t>(k % 2) * 4096);
                if (!allZero(block)) ++dirty[static_cast<std::size_t>(t)];
                std::memset(block.data(), 0x77, block.size());
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(dirty[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

TEST(LargeBuffer, UnspecifiedContentsStillGiveAWritableBlockOfTheSize) {
    for (std::size_t bytes : {std::size_t{100}, kLarge}) {
        LargeBuffer block(bytes, LargeBuffer::Contents::Unspecified);
        ASSERT_EQ(block.size(), bytes);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 64, 0u);
        std::memset(block.data(), 1, bytes);
    }
}

}  // namespace
}  // namespace greylab
