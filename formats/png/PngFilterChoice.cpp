// chooseAdaptivePngFilter (PngFilterChoice.h), vectorised with run-time dispatch.

#include "formats/png/PngFilterChoice.h"

#include <array>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "formats/png/PngFilterChoice.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// What every target shares, compiled once: the byte-at-a-time measure, for the first
// pixel, the ends of rows and the scalar target.
#ifndef GREYLAB_FORMATS_PNG_FILTER_CHOICE_SHARED
#define GREYLAB_FORMATS_PNG_FILTER_CHOICE_SHARED
namespace greylab::formats::detail {
namespace {

// The sums of the five filters' bytes, in the order of their type values.
using FilterSums = std::array<std::uint64_t, 5>;

// A filtered byte's magnitude, read as a signed byte.
inline unsigned magnitude(int filtered) {
    const unsigned v = unsigned(filtered) & 0xFF;
    return v < 128 ? v : 256 - v;
}

// The Paeth predictor of the left byte a, the one above b and the one above left c, with
// ties broken as the format defines: a, then b, then c.
inline int paethPredictor(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int sum = a + b - 2 * c;
    const int pc = sum < 0 ? -sum : sum;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Adds bytes [from, to) of the row to the sums. Before the first pixel the left bytes are
// zeros, as the format defines.
inline void addBytes(const std::uint8_t* row, const std::uint8_t* previous, std::size_t from,
                     std::size_t to, std::size_t pixelBytes, FilterSums& sums) {
    for (std::size_t i = from; i < to; ++i) {
        const int x = row[i];
        const int b = previous[i];
        const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
        sums[0] += magnitude(x);
        sums[1] += magnitude(x - a);
        sums[2] += magnitude(x - b);
        sums[3] += magnitude(x - (a + b) / 2);
        sums[4] += magnitude(x - paethPredictor(a, b, c));
    }
}

// The first filter with the least sum: a later one is taken only when strictly less.
inline int leastSum(const FilterSums& sums) {
    int best = 0;
    for (int filter = 1; filter < 5; ++filter)
        if (sums[std::size_t(filter)] < sums[std::size_t(best)]) best = filter;
    return best;
}

}  // namespace
}  // namespace greylab::formats::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace greylab::formats::detail {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
int ChooseFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t rowBytes,
                 std::size_t pixelBytes) {
    FilterSums sums{};
    addBytes(row, previous, 0, rowBytes, pixelBytes, sums);
    return leastSum(sums);
}
#else
// Capped at 256 bits, as the row kernels are: the pass is bound by memory.
using Bytes = hn::CappedTag<std::uint8_t, 32>;
using ByteVec = hn::Vec<Bytes>;
using Sums = hn::Repartition<std::uint64_t, Bytes>;
using SumVec = hn::Vec<Sums>;

// Each byte's magnitude as a signed byte is the lesser of it and its negation.
HWY_INLINE SumVec AddMagnitudes(SumVec sums, ByteVec filtered) {
    const Bytes d;
    return hn::Add(sums, hn::SumsOf8(hn::Min(filtered, hn::Sub(hn::Zero(d), filtered))));
}

HWY_INLINE ByteVec Distance(ByteVec x, ByteVec y) {
    return hn::Or(hn::SaturatedSub(x, y), hn::SaturatedSub(y, x));
}

HWY_INLINE hn::Mask<Bytes> AtMost(ByteVec x, ByteVec y) { return hn::Eq(hn::Min(x, y), x); }

// The Paeth predictor in bytes: |b - c| and |a - c| fit, and |a + b - 2c| is their sum
// when b - c and a - c have the same sign, else their distance. A sum past 255 saturates,
// which changes no comparison: it is then at least both of the others either way.
HWY_INLINE ByteVec PaethPredictor(ByteVec a, ByteVec b, ByteVec c) {
    const Bytes d;
    const ByteVec pa = Distance(b, c);
    const ByteVec pb = Distance(a, c);
    const auto bReachesC = hn::Eq(hn::SaturatedSub(c, b), hn::Zero(d));
    const auto aReachesC = hn::Eq(hn::SaturatedSub(c, a), hn::Zero(d));
    const auto sameSign = hn::Eq(hn::VecFromMask(d, bReachesC), hn::VecFromMask(d, aReachesC));
    const ByteVec pc = hn::IfThenElse(sameSign, hn::SaturatedAdd(pa, pb), Distance(pa, pb));
    const auto takeA = hn::And(AtMost(pa, pb), AtMost(pa, pc));
    return hn::IfThenElse(takeA, a, hn::IfThenElse(AtMost(pb, pc), b, c));
}

int ChooseFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t rowBytes,
                 std::size_t pixelBytes) {
    const Bytes d;
    const Sums ds;
    const std::size_t lanes = hn::Lanes(d);
    FilterSums sums{};
    const std::size_t first = pixelBytes < rowBytes ? pixelBytes : rowBytes;
    addBytes(row, previous, 0, first, pixelBytes, sums);
    SumVec none = hn::Zero(ds);
    SumVec sub = none;
    SumVec up = none;
    SumVec average = none;
    SumVec paeth = none;
    const ByteVec one = hn::Set(d, 1);
    std::size_t i = first;
    for (; i + lanes <= rowBytes; i += lanes) {
        const ByteVec x = hn::LoadU(d, row + i);
        const ByteVec a = hn::LoadU(d, row + i - pixelBytes);
        const ByteVec b = hn::LoadU(d, previous + i);
        const ByteVec c = hn::LoadU(d, previous + i - pixelBytes);
        none = AddMagnitudes(none, x);
        sub = AddMagnitudes(sub, hn::Sub(x, a));
        up = AddMagnitudes(up, hn::Sub(x, b));
        // (a + b) / 2, rounded down: the rounded-up average less the carry it added.
        const ByteVec mean = hn::Sub(hn::AverageRound(a, b), hn::And(hn::Xor(a, b), one));
        average = AddMagnitudes(average, hn::Sub(x, mean));
        paeth = AddMagnitudes(paeth, hn::Sub(x, PaethPredictor(a, b, c)));
    }
    addBytes(row, previous, i, rowBytes, pixelBytes, sums);
    sums[0] += hn::GetLane(hn::SumOfLanes(ds, none));
    sums[1] += hn::GetLane(hn::SumOfLanes(ds, sub));
    sums[2] += hn::GetLane(hn::SumOfLanes(ds, up));
    sums[3] += hn::GetLane(hn::SumOfLanes(ds, average));
    sums[4] += hn::GetLane(hn::SumOfLanes(ds, paeth));
    return leastSum(sums);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace greylab::formats::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab::formats::detail {

HWY_EXPORT(ChooseFilter);

int chooseAdaptivePngFilter(const std::uint8_t* row, const std::uint8_t* previous,
                            std::size_t rowBytes, std::size_t pixelBytes) {
    return HWY_DYNAMIC_DISPATCH(ChooseFilter)(row, previous, rowBytes, pixelBytes);
}

}  // namespace greylab::formats::detail
#endif
