#pragma once
// Runs a check once for every instruction set the vector kernels can take on this CPU, by
// narrowing run-time dispatch to one target at a time, so that the SSE4 and scalar code
// is tested on an AVX2 machine as well as the code this machine would choose.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/KernelTarget.h"
#include "imaging/RowStores.h"

namespace greylab::testing {

// The targets the CPU supports and the kernels were built for, best first.
inline std::vector<std::int64_t> kernelTargets() {
    hwy::SetSupportedTargetsForTest(0);
    const std::int64_t supported = hwy::SupportedTargets();
    std::vector<std::int64_t> targets;
    for (std::int64_t bits = supported; bits != 0; bits &= bits - 1) {
        const std::int64_t target = bits & -bits;
        hwy::SetSupportedTargetsForTest(target);
        if (std::string(kernelTargetName()) == hwy::TargetName(target)) targets.push_back(target);
    }
    hwy::SetSupportedTargetsForTest(0);
    return targets;
}

inline void forEachKernelTarget(const std::function<void()>& check) {
    static const std::vector<std::int64_t> targets = kernelTargets();
    ASSERT_FALSE(targets.empty());
    for (const std::int64_t target : targets) {
        SCOPED_TRACE(::testing::Message() << "target " << hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
}

// Runs a row check for both kinds of stores, at every offset from a 32-byte boundary and at
// widths around the vector sizes: streamed stores align themselves inside the row and must
// neither skip nor overrun a pixel.
inline void forEachRowLayout(
    const std::function<void(RowStores stores, std::size_t offset, std::size_t width)>& check) {
    for (RowStores stores : {RowStores::Cached, RowStores::Streamed})
        for (std::size_t offset = 0; offset < 32; ++offset)
            for (std::size_t width : {1u, 5u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 97u, 130u}) {
                SCOPED_TRACE(::testing::Message()
                             << (stores == RowStores::Streamed ? "streamed" : "cached")
                             << ", offset " << offset << ", width " << width);
                check(stores, offset, width);
            }
}

}  // namespace greylab::testing
