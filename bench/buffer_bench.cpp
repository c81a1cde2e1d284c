// The pixel memory of an open: a block the size of a 24 MP picture's rows (72 MB) or of
// its grey matrix (24 MB) is taken and every byte written once, as the decoder and the
// grey tone do. Fresh pages (no pool, as before blocks were kept) beside a block kept by
// the pool from the previous round, cleared or, for a caller that writes every byte
// anyway, not cleared.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/Statistics.h"
#include "pixels/LargeBuffer.h"

namespace greylab::bench {
namespace {

enum class Pages { Fresh, ReusedZeroed, ReusedUnspecified };

void takeAndFill(benchmark::State& state, std::size_t bytes, Pages pages) {
    BlockPool blocks;
    BlockPool* const pool = pages == Pages::Fresh ? nullptr : &blocks;
    const auto contents = pages == Pages::ReusedUnspecified ? LargeBuffer::Contents::Unspecified
                                                            : LargeBuffer::Contents::Zeroed;
    for (auto _ : state) {
        LargeBuffer block(bytes, contents, pool);
        std::memset(block.data(), 0x5A, block.size());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}

const char* label(Pages pages) {
    switch (pages) {
        case Pages::Fresh:
            return "fresh pages";
        case Pages::ReusedZeroed:
            return "reused, cleared";
        case Pages::ReusedUnspecified:
            return "reused, not cleared";
    }
    return "";
}

}  // namespace
}  // namespace greylab::bench

int main(int argc, char** argv) {
    using namespace greylab::bench;
    constexpr std::pair<const char*, std::size_t> kBlocks[] = {
        {"72MB", std::size_t{6000} * 3 * 4000},
        {"24MB", std::size_t{6000} * 4000},
    };
    for (const auto& [size, bytes] : kBlocks)
        for (Pages pages : {Pages::Fresh, Pages::ReusedZeroed, Pages::ReusedUnspecified})
            benchmark::RegisterBenchmark(
                (std::string("take and fill a block, ") + label(pages) + "/" + size + "/greylab")
                    .c_str(),
                [bytes = bytes, pages](benchmark::State& s) { takeAndFill(s, bytes, pages); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", smallest);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
