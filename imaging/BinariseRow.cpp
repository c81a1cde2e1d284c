// binariseRow and binariseRowInPlace (Binarise.h), vectorised with run-time dispatch.

#include <algorithm>

#include "imaging/Binarise.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target it compiles, so the string
// must name this very file and change with it if the file moves.
#define HWY_TARGET_INCLUDE "imaging/BinariseRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/detail/GreyPixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR
// Scalar form, one byte at a time through binarise; the streaming flag is ignored, so these are
// ordinary stores.
void BinariseRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                 std::int32_t threshold, bool) {
    for (std::size_t j = 0; j < width; ++j)
        targetBgr[3 * j] = targetBgr[3 * j + 1] = targetBgr[3 * j + 2] =
            binarise(grey[j], threshold);
}

void BinariseRowInPlace(std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                        std::int32_t threshold, bool) {
    for (std::size_t j = 0; j < width; ++j) {
        // The grey value is replaced first and the three colour bytes copy the replaced value, so
        // both rows agree.
        grey[j] = binarise(grey[j], threshold);
        targetBgr[3 * j] = targetBgr[3 * j + 1] = targetBgr[3 * j + 2] = grey[j];
    }
}

void BinariseValuesRow(const std::uint8_t* grey, std::uint8_t* binary, std::size_t width,
                       std::int32_t threshold, bool) {
    for (std::size_t j = 0; j < width; ++j) binary[j] = binarise(grey[j], threshold);
}
#else
// g ≥ t for a threshold anywhere in the signed 32-bit range, on bytes: a threshold below 1
// is the same as 0 (every byte reaches it), and one above 255 is reached by none, which
// `reachable` clears. Not every target has an unsigned byte ≥, but max(g, t) == g is one.
class BinariseGroup {
  public:
    // Clamping keeps the narrowing to a byte from wrapping. Threshold −5 becomes 0; threshold 300
    // becomes 255, which grey 255 would still reach, so reachable_ is 0 there and clears that lane
    // too.
    explicit BinariseGroup(std::int32_t threshold)
        : threshold_(
              hn::Set(GreyBytes(), static_cast<std::uint8_t>(std::clamp(threshold, 0, 255)))),
          reachable_(hn::Set(GreyBytes(), threshold > 255 ? 0 : 0xFF)) {}

    HWY_INLINE GreyVec operator()(const std::uint8_t* grey) const {
        const GreyBytes d;
        const GreyVec g = hn::LoadU(d, grey);
        // A true lane of the mask is 0xFF, already the white value 255. With threshold 128, grey
        // 128 gives max 128, equal to itself, so 255; grey 127 gives max 128, not equal, so 0.
        return hn::And(hn::VecFromMask(d, hn::Eq(hn::Max(g, threshold_), g)), reachable_);
    }

  private:
    GreyVec threshold_;
    GreyVec reachable_;
};

void BinariseRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                 std::int32_t threshold, bool streamed) {
    const BinariseGroup group(threshold);
    WriteGreyRowWith<1, false>(streamed, grey, targetBgr, nullptr, width, group);
}

void BinariseRowInPlace(std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                        std::int32_t threshold, bool streamed) {
    const BinariseGroup group(threshold);
    // The grey row is both input and second output: the true argument goes with the fourth
    // pointer, where BinariseRow passes false and null.
    WriteGreyRowWith<1, true>(streamed, grey, targetBgr, grey, width, group);
}

void BinariseValuesRow(const std::uint8_t* grey, std::uint8_t* binary, std::size_t width,
                       std::int32_t threshold, bool streamed) {
    const BinariseGroup group(threshold);
    WriteGreyValuesWith<1>(streamed, grey, binary, width, group);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

// The export tables sit under HWY_ONCE because the file is compiled once per target, and a
// repeated definition would clash.
HWY_EXPORT(BinariseRow);
HWY_EXPORT(BinariseRowInPlace);
HWY_EXPORT(BinariseValuesRow);

void binariseRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                 std::int32_t threshold, RowStores stores) {
    // Calls the version chosen for the running processor; a store kind other than Streamed arrives
    // as false.
    HWY_DYNAMIC_DISPATCH(BinariseRow)
    (grey, targetBgr, width, threshold, stores == RowStores::Streamed);
}

void binariseRowInPlace(std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                        std::int32_t threshold, RowStores stores) {
    HWY_DYNAMIC_DISPATCH(BinariseRowInPlace)
    (grey, targetBgr, width, threshold, stores == RowStores::Streamed);
}

void binariseValuesRow(const std::uint8_t* grey, std::uint8_t* binary, std::size_t width,
                       std::int32_t threshold, RowStores stores) {
    HWY_DYNAMIC_DISPATCH(BinariseValuesRow)
    (grey, binary, width, threshold, stores == RowStores::Streamed);
}

}  // namespace greylab
#endif
