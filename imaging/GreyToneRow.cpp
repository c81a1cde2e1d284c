// greyToneRow (GreyTone.h), vectorised with run-time dispatch.

#include "imaging/GreyTone.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/GreyToneRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/detail/GreyPixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {

// (b + g + r) / 3 as the high half of (b + g + r) × 21846, 21846 being ⌈2^16 / 3⌉: the
// product overestimates x / 3 by x / (3 · 2^15), which stays below the 1/3 that the
// remainder leaves free for every sum below 2^15, and the sum is at most 765.
inline constexpr std::uint16_t kOneThird = 21846;
constexpr bool DividesByThreeExactly() {
    for (std::uint32_t x = 0; x <= 765; ++x)
        if (((x * kOneThird) >> 16) != x / 3) return false;
    return true;
}
static_assert(DividesByThreeExactly());

#if HWY_TARGET == HWY_SCALAR
void GreyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, bool) {
    for (std::size_t j = 0; j < width; ++j) {
        const std::uint8_t v =
            greyValue(sourceBgr[3 * j], sourceBgr[3 * j + 1], sourceBgr[3 * j + 2]);
        targetBgr[3 * j] = targetBgr[3 * j + 1] = targetBgr[3 * j + 2] = v;
        grey[j] = v;
    }
}

void GreyValuesRow(const std::uint8_t* sourceBgr, std::uint8_t* grey, std::size_t width, bool) {
    for (std::size_t j = 0; j < width; ++j)
        grey[j] = greyValue(sourceBgr[3 * j], sourceBgr[3 * j + 1], sourceBgr[3 * j + 2]);
}
#else
using Sums = hn::Repartition<std::uint16_t, GreyBytes>;  // one lane a pixel, half a group
inline constexpr std::size_t kHalfGroup = kGroup / 2;

// 16 source bytes from `p` in each 128-bit block: block k starts 24k bytes further on, at
// the next 8 pixels.
HWY_INLINE GreyVec LoadBlocks(const std::uint8_t* p) {
    if constexpr (kGroup == 16) {
        return hn::LoadU(GreyBytes(), p);
    } else {
        const hn::Half<GreyBytes> dBlock;
        return hn::Combine(GreyBytes(), hn::LoadU(dBlock, p + 24), hn::LoadU(dBlock, p));
    }
}

// The sum of the two bytes of each 16-bit lane.
HWY_INLINE hn::Vec<Sums> PairSums(hn::Vec<Sums> pairs) {
    // One instruction on the x86 targets: bytes × 1, added in pairs.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    return hn::Vec<Sums>{_mm256_maddubs_epi16(pairs.raw, hn::Set(GreyBytes(), 1).raw)};
#elif HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
    return hn::Vec<Sums>{_mm_maddubs_epi16(pairs.raw, hn::Set(GreyBytes(), 1).raw)};
#else
    return hn::Add(hn::And(pairs, hn::Set(Sums(), 0x00FF)), hn::ShiftRight<8>(pairs));
#endif
}

// b + g + r of the 8 pixels (24 bytes) of each block, without separating the channels:
// two overlapping loads hold them all, byte shuffles put (b, g) and (r, 0) of each pixel
// into 16-bit lanes, and the two bytes of a (b, g) lane are added.
HWY_INLINE hn::Vec<Sums> ChannelSums(const std::uint8_t* bgr) {
    constexpr std::uint8_t Z = 0x80;  // a shuffle index that gives 0
    alignas(16) static constexpr std::uint8_t kBlueGreenLow[16] = {0,  1,  3, 4, 6, 7, 9, 10,
                                                                   12, 13, Z, Z, Z, Z, Z, Z};
    alignas(16) static constexpr std::uint8_t kBlueGreenHigh[16] = {Z, Z, Z, Z, Z,  Z,  Z,  Z,
                                                                    Z, Z, 7, 8, 10, 11, 13, 14};
    alignas(16) static constexpr std::uint8_t kRedLow[16] = {2,  Z, 5, Z, 8, Z, 11, Z,
                                                             14, Z, Z, Z, Z, Z, Z,  Z};
    alignas(16) static constexpr std::uint8_t kRedHigh[16] = {Z, Z, Z, Z, Z,  Z, Z,  Z,
                                                              Z, Z, 9, Z, 12, Z, 15, Z};
    const GreyBytes d;
    const Sums d16;
    const GreyVec low = LoadBlocks(bgr);       // bytes 0–15 of the 24: pixels 0–4
    const GreyVec high = LoadBlocks(bgr + 8);  // bytes 8–23: pixels 5–7
    const auto blueGreen =
        hn::BitCast(d16, hn::Or(hn::TableLookupBytesOr0(low, hn::LoadDup128(d, kBlueGreenLow)),
                                hn::TableLookupBytesOr0(high, hn::LoadDup128(d, kBlueGreenHigh))));
    const auto red =
        hn::BitCast(d16, hn::Or(hn::TableLookupBytesOr0(low, hn::LoadDup128(d, kRedLow)),
                                hn::TableLookupBytesOr0(high, hn::LoadDup128(d, kRedHigh))));
    return hn::Add(PairSums(blueGreen), red);
}

// The grey bytes of one group of pixels, two half groups of sums divided by three.
HWY_INLINE GreyVec GreyOf(const std::uint8_t* bgr) {
    const Sums d16;
    const hn::Repartition<std::int16_t, GreyBytes> di16;
    const hn::Half<GreyBytes> dHalf;
    const auto third = hn::Set(d16, kOneThird);
    const auto lower = hn::MulHigh(ChannelSums(bgr), third);
    const auto upper = hn::MulHigh(ChannelSums(bgr + 3 * kHalfGroup), third);
    return hn::Combine(GreyBytes(), hn::DemoteTo(dHalf, hn::BitCast(di16, upper)),
                       hn::DemoteTo(dHalf, hn::BitCast(di16, lower)));
}

void GreyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, bool streamed) {
    const auto greyOf = [](const std::uint8_t* in) HWY_ATTR { return GreyOf(in); };
    WriteGreyRowWith<3, true>(streamed, sourceBgr, targetBgr, grey, width, greyOf);
}

void GreyValuesRow(const std::uint8_t* sourceBgr, std::uint8_t* grey, std::size_t width,
                   bool streamed) {
    const auto greyOf = [](const std::uint8_t* in) HWY_ATTR { return GreyOf(in); };
    WriteGreyValuesWith<3>(streamed, sourceBgr, grey, width, greyOf);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

HWY_EXPORT(GreyToneRow);
HWY_EXPORT(GreyValuesRow);

void greyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, RowStores stores) {
    HWY_DYNAMIC_DISPATCH(GreyToneRow)
    (sourceBgr, targetBgr, grey, width, stores == RowStores::Streamed);
}

void greyValuesRow(const std::uint8_t* sourceBgr, std::uint8_t* grey, std::size_t width,
                   RowStores stores) {
    HWY_DYNAMIC_DISPATCH(GreyValuesRow)(sourceBgr, grey, width, stores == RowStores::Streamed);
}

}  // namespace greylab
#endif
