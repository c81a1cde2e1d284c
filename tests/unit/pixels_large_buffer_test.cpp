// Pixel memory: large blocks given back go to the pool they came from, which serves its
// owner's next request of the same size, keeps within its bounds, never touches another
// pool's blocks and keeps nothing once it is gone; a reused block promised zeroed is zeroed.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "pixels/BlockPool.h"
#include "pixels/ByteMatrix.h"
#include "pixels/LargeBuffer.h"

namespace greylab {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kLarge = 3 * kMiB;  // mapped, and a whole number of pages

bool allZero(const LargeBuffer& buffer) {
    return std::all_of(buffer.data(), buffer.data() + buffer.size(),
                       [](std::uint8_t b) { return b == 0; });
}

// Whether any page of the block is still mapped: mincore fails with ENOMEM on a range with
// unmapped pages.
bool mapped(const void* address, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> residency((bytes + page - 1) / page);
    errno = 0;
    return mincore(const_cast<void*>(address), bytes, residency.data()) == 0 || errno != ENOMEM;
}

TEST(BlockPool, ABlockGivenBackServesTheNextRequestOfItsSizeCleared) {
    BlockPool pool;
    const std::uint8_t* firstAddress = nullptr;
    {
        LargeBuffer first(kLarge, LargeBuffer::Contents::Zeroed, &pool);
        ASSERT_TRUE(allZero(first));
        std::memset(first.data(), 0xFF, first.size());
        firstAddress = first.data();
    }
    EXPECT_EQ(pool.keptBytes(), kLarge);
    const LargeBuffer second(kLarge, LargeBuffer::Contents::Zeroed, &pool);
    EXPECT_EQ(second.data(), firstAddress);
    EXPECT_EQ(pool.keptBytes(), 0u);  // taken
    EXPECT_TRUE(allZero(second));
}

// A request the pool cannot serve keeps the other sizes, as far as the new block fits
// beside them within the limit.
TEST(BlockPool, ARequestOfAnotherSizeKeepsWhatFitsBesideIt) {
    BlockPool pool(5 * kLarge);
    std::vector<const std::uint8_t*> addresses;
    {
        std::vector<LargeBuffer> four;
        for (int k = 0; k < 4; ++k) {
            four.emplace_back(kLarge, LargeBuffer::Contents::Zeroed, &pool);
            addresses.push_back(four.back().data());
        }
    }
    ASSERT_EQ(pool.keptBytes(), 4 * kLarge);

    const LargeBuffer other(kLarge + kMiB, LargeBuffer::Contents::Zeroed, &pool);
    EXPECT_TRUE(allZero(other));
    EXPECT_EQ(pool.keptBytes(), 3 * kLarge);  // only the oldest made room
    const LargeBuffer again(kLarge, LargeBuffer::Contents::Zeroed, &pool);
    EXPECT_EQ(again.data(), addresses[3]);  // the most recent first
}

TEST(BlockPool, KeepsNoMoreThanItsLimitInBytesAndInBlocks) {
    struct Case {
        const char* name;
        std::size_t limit;
        std::size_t expectedKept;
    };
    const Case cases[] = {
        {"bytes", 4 * kLarge + kMiB, 4 * kLarge},
        {"blocks", 64 * kLarge, BlockPool::kMaxBlocks * kLarge},
        {"nothing", 0, 0},
        {"smaller than a block", kLarge - 4096, 0},
    };
    for (const Case& c : cases) {
        BlockPool pool(c.limit);
        {
            std::vector<LargeBuffer> many;
            for (int k = 0; k < 30; ++k)
                many.emplace_back(kLarge, LargeBuffer::Contents::Zeroed, &pool);
        }
        EXPECT_EQ(pool.keptBytes(), c.expectedKept) << c.name;
    }
}

TEST(BlockPool, SmallBlocksAreNotKept) {
    BlockPool pool;
    { LargeBuffer small(4096, LargeBuffer::Contents::Zeroed, &pool); }
    EXPECT_EQ(pool.keptBytes(), 0u);
}

TEST(BlockPool, ABufferWithoutAPoolIsUnmappedWhenGivenBack) {
    const std::uint8_t* address = nullptr;
    {
        const LargeBuffer block(kLarge);
        address = block.data();
        ASSERT_TRUE(mapped(address, kLarge));
    }
    EXPECT_FALSE(mapped(address, kLarge));
}

// Nothing outlives the pool's owner: what it kept goes with it, and a block still in use
// then is unmapped when it is given back.
TEST(BlockPool, NothingIsKeptAfterThePoolGoes) {
    const std::uint8_t* kept = nullptr;
    const std::uint8_t* inUse = nullptr;
    std::optional<LargeBuffer> outliving;
    {
        BlockPool pool;
        {
            const LargeBuffer given(kLarge, LargeBuffer::Contents::Zeroed, &pool);
            kept = given.data();
        }
        outliving.emplace(2 * kLarge, LargeBuffer::Contents::Zeroed, &pool);
        inUse = outliving->data();
        ASSERT_TRUE(mapped(kept, kLarge));
    }
    EXPECT_FALSE(mapped(kept, kLarge));
    ASSERT_TRUE(mapped(inUse, 2 * kLarge));
    outliving.reset();
    EXPECT_FALSE(mapped(inUse, 2 * kLarge));
}

TEST(BlockPool, TwoPoolsDoNotEvictEachOther) {
    BlockPool mine;
    BlockPool theirs;
    const std::uint8_t* myAddress = nullptr;
    {
        const LargeBuffer block(kLarge, LargeBuffer::Contents::Zeroed, &mine);
        myAddress = block.data();
    }
    for (int k = 1; k <= 20; ++k) {
        const LargeBuffer other(kLarge + static_cast<std::size_t>(k) * kMiB,
                                LargeBuffer::Contents::Zeroed, &theirs);
    }
    EXPECT_EQ(mine.keptBytes(), kLarge);
    const LargeBuffer again(kLarge, LargeBuffer::Contents::Zeroed, &mine);
    EXPECT_EQ(again.data(), myAddress);
}

TEST(BlockPool, AMovedBufferGoesBackToItsPool) {
    BlockPool pool;
    LargeBuffer target;
    {
        LargeBuffer source(kLarge, LargeBuffer::Contents::Zeroed, &pool);
        target = std::move(source);
    }
    EXPECT_EQ(pool.keptBytes(), 0u);  // the moved-from buffer gave nothing back
    target = LargeBuffer();
    EXPECT_EQ(pool.keptBytes(), kLarge);
}

// A copy kept by the same owner (a bitmap's copy, say) takes and gives back its block through
// the original's pool, and a copy of a buffer without one keeps nothing.
TEST(BlockPool, ABufferAlikeUsesTheSamePool) {
    BlockPool pool;
    const LargeBuffer original(kLarge, LargeBuffer::Contents::Zeroed, &pool);
    const std::uint8_t* copyAddress = nullptr;
    {
        const LargeBuffer copy = original.alike(kLarge);
        copyAddress = copy.data();
    }
    ASSERT_EQ(pool.keptBytes(), kLarge);
    const LargeBuffer again = original.alike(kLarge, LargeBuffer::Contents::Unspecified);
    EXPECT_EQ(again.data(), copyAddress);
    EXPECT_EQ(pool.keptBytes(), 0u);

    const LargeBuffer unpooled(kLarge);
    { const LargeBuffer copy = unpooled.alike(kLarge); }
    EXPECT_EQ(pool.keptBytes(), 0u);
}

// What the windows rely on: a new matrix starts cleared, also in memory an older matrix of
// the same size has just given back.
TEST(BlockPool, ANewMatrixStartsClearedInReusedMemory) {
    BlockPool pool;
    const int rows = 1500, cols = 2001;
    {
        ByteMatrix old(rows, cols, &pool);
        for (int i = 0; i < rows; ++i) std::memset(old[i], 0xAB, cols);
    }
    ASSERT_GT(pool.keptBytes(), 0u);
    const ByteMatrix fresh(rows, cols, &pool);
    EXPECT_EQ(pool.keptBytes(), 0u);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) ASSERT_EQ(fresh[i][j], 0) << "row " << i << ", column " << j;
}

// greylab-batch's workers each reuse their own pool's blocks on their own thread; a block
// may still be given back on another thread than the one that took it.
TEST(BlockPool, ThreadsTakingAndGivingBack) {
    BlockPool shared;
    std::vector<std::thread> threads;
    std::vector<int> dirty(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dirty, &shared, t] {
            BlockPool own;
            for (int k = 0; k < 20; ++k) {
                BlockPool& pool = k % 3 == 0 ? shared : own;
                LargeBuffer block(kLarge + static_cast<std::size_t>(k % 2) * 4096,
                                  LargeBuffer::Contents::Zeroed, &pool);
                if (!allZero(block)) ++dirty[static_cast<std::size_t>(t)];
                std::memset(block.data(), 0x77, block.size());
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(dirty[static_cast<std::size_t>(t)], 0) << "thread " << t;
    EXPECT_LE(shared.keptBytes(), BlockPool::kDefaultLimit);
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
