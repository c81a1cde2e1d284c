// greyToneRow (GreyTone.h), vectorised with run-time dispatch.

#include "GreyTone.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "GreyToneRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "GreyPixels-inl.h"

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
#else
HWY_INLINE GreyVec GreyOf(const std::uint8_t* bgr) {
    const GreyBytes d8;
    const hn::Half<GreyBytes> d8Half;
    const hn::Repartition<std::uint16_t, GreyBytes> d16;
    const hn::Repartition<std::int16_t, GreyBytes> di16;
    GreyVec b, g, r;
    hn::LoadInterleaved3(d8, bgr, b, g, r);
    const auto third = hn::Set(d16, kOneThird);
    const auto lower = hn::MulHigh(hn::Add(hn::Add(hn::PromoteTo(d16, hn::LowerHalf(d8Half, b)),
                                                   hn::PromoteTo(d16, hn::LowerHalf(d8Half, g))),
                                           hn::PromoteTo(d16, hn::LowerHalf(d8Half, r))),
                                   third);
    const auto upper = hn::MulHigh(hn::Add(hn::Add(hn::PromoteTo(d16, hn::UpperHalf(d8Half, b)),
                                                   hn::PromoteTo(d16, hn::UpperHalf(d8Half, g))),
                                           hn::PromoteTo(d16, hn::UpperHalf(d8Half, r))),
                                   third);
    return hn::Combine(d8, hn::DemoteTo(d8Half, hn::BitCast(di16, upper)),
                       hn::DemoteTo(d8Half, hn::BitCast(di16, lower)));
}

void GreyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, bool streamed) {
    const auto greyOf = [](const std::uint8_t* in) HWY_ATTR { return GreyOf(in); };
    if (streamed)
        WriteGreyRow<3, true, true>(sourceBgr, targetBgr, grey, width, greyOf);
    else
        WriteGreyRow<3, true, false>(sourceBgr, targetBgr, grey, width, greyOf);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

HWY_EXPORT(GreyToneRow);

void greyToneRow(const std::uint8_t* sourceBgr, std::uint8_t* targetBgr, std::uint8_t* grey,
                 std::size_t width, RowStores stores) {
    HWY_DYNAMIC_DISPATCH(GreyToneRow)
    (sourceBgr, targetBgr, grey, width, stores == RowStores::Streamed);
}

}  // namespace greylab
#endif
