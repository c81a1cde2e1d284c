// The convolution's vector kernels, with run-time dispatch. Every sum is formed exactly in
// 16-bit lanes, so each pixel gets the same value as the extended-precision rule:
//
// - Whole-number masks with Σ|w| ≤ 128: every partial sum lies within ±128 × 255.
// - Frei & Chen, s = I + w·D with whole I (the ±1 corners) and D (the difference across
//   the w weights): since I is whole, ⌊s⌋ = I + ⌊w·D⌋, and ⌊⌊s⌋ / 9⌋ = ⌊s / 9⌋. w·D is
//   D + (w − 1)·D, and ⌊(w − 1)·D⌋ for |D| ≤ 255 is the high half of D × 27132, checked
//   below for every D against the float's exact value. Single precision would not do:
//   some neighbourhoods whose exact sum is a multiple of 9 would come out just below it.
//
// The quotient by 9 is a multiply-high, exact for every sum from 0 to 2^15 − 1. It rounds
// a negative sum down where the rule truncates toward zero, but either quotient is 0 or
// below, also after × 9, and the narrowing to a byte stores both as 0.

#include "imaging/detail/ConvolutionRows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "imaging/FilterMasks.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/ConvolutionRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// ⌊x / 9⌋ = high half of x × 7282 for 0 ≤ x < 2^15, 7282 being ⌈2^16 / 9⌉. For the
// negative sums, down to −128 × 255, the quotient is at most 0 and × 9 still fits.
inline constexpr std::int16_t kOneNinth = 7282;
constexpr bool DividesByNineExactly() {
    for (std::int32_t x = 0; x < 32768; ++x)
        if (((x * kOneNinth) >> 16) != x / 9) return false;
    for (std::int32_t x = -128 * 255; x < 0; ++x) {
        const std::int32_t quotient = (x * kOneNinth) >> 16;
        if (quotient > 0 || quotient * 9 < -32768) return false;
    }
    return true;
}
static_assert(DividesByNineExactly());

// ⌊(w − 1)·D⌋ = high half of D × 27132 for |D| ≤ 255, w the float 1.414 = m / 2^23.
inline constexpr std::int16_t kFreiChenFraction = 27132;
constexpr bool FreiChenFractionIsExact() {
    constexpr float w = kFreiChenWeight;
    constexpr auto m = static_cast<std::int64_t>(w * 8388608.0f);  // exact: w has 24 bits
    static_assert(static_cast<float>(m) == w * 8388608.0f);
    for (std::int64_t d = -255; d <= 255; ++d) {
        const std::int64_t exact = (d * m) >> 23;  // ⌊w·D⌋, the shift rounding down
        if (d + ((d * kFreiChenFraction) >> 16) != exact) return false;
    }
    return true;
}
static_assert(FreiChenFractionIsExact());

using D16 = hn::ScalableTag<std::int16_t>;
using V16 = hn::Vec<D16>;
using D8 = hn::Rebind<std::uint8_t, D16>;

// The three source rows of an output row, already offset to the left neighbour of the
// first output pixel.
struct Rows3 {
    const std::uint8_t* up;
    const std::uint8_t* mid;
    const std::uint8_t* down;
};

HWY_INLINE V16 Pixels(const std::uint8_t* p) { return hn::PromoteTo(D16(), hn::LoadU(D8(), p)); }

HWY_INLINE const std::uint8_t* RowOf(const Rows3& rows, int a) {
    return a == 0 ? rows.up : a == 1 ? rows.mid : rows.down;
}

// A whole-number mask known when the kernel is built: zero weights vanish, ±1 become an
// addition or a subtraction.
struct IntegerMask {
    int w[9];
};

template <int kWeight>
HWY_INLINE V16 AddTerm(V16 sum, const std::uint8_t* p) {
    if constexpr (kWeight == 0) {
        return sum;
    } else if constexpr (kWeight == 1) {
        return hn::Add(sum, Pixels(p));
    } else if constexpr (kWeight == -1) {
        return hn::Sub(sum, Pixels(p));
    } else {
        return hn::Add(sum, hn::Mul(Pixels(p), hn::Set(D16(), static_cast<std::int16_t>(kWeight))));
    }
}

template <IntegerMask kMask, std::size_t... kEntry>
HWY_INLINE V16 FixedSum(const Rows3& rows, std::index_sequence<kEntry...>) {
    V16 sum = hn::Zero(D16());
    ((sum = AddTerm<kMask.w[kEntry]>(sum, RowOf(rows, kEntry / 3) + kEntry % 3)), ...);
    return sum;
}

template <IntegerMask kMask>
struct FixedWeights {
    HWY_INLINE V16 operator()(const Rows3& rows) const {
        return FixedSum<kMask>(rows, std::make_index_sequence<9>());
    }
};

// Any other whole-number mask: nine multiply-adds.
struct VariableWeights {
    explicit VariableWeights(const MaskClass& mask) {
        for (std::size_t k = 0; k < 9; ++k) w[k] = mask.weights[k];
    }
    HWY_INLINE V16 operator()(const Rows3& rows) const {
        const D16 d;
        V16 sum = hn::Zero(d);
        for (int k = 0; k < 9; ++k)
            sum = hn::Add(sum, hn::Mul(Pixels(RowOf(rows, k / 3) + k % 3), hn::Set(d, w[k])));
        return sum;
    }
    std::int16_t w[9] = {};
};

// ⌊I + w·D⌋ = I + D + ⌊(w − 1)·D⌋.
HWY_INLINE V16 FreiChenSum(V16 wholeTerms, V16 difference) {
    return hn::Add(hn::Add(wholeTerms, difference),
                   hn::MulHigh(difference, hn::Set(D16(), kFreiChenFraction)));
}

struct FreiChenX {  // 1 w 1 / 0 0 0 / −1 −w −1
    HWY_INLINE V16 operator()(const Rows3& r) const {
        const V16 corners = hn::Sub(hn::Add(Pixels(r.up), Pixels(r.up + 2)),
                                    hn::Add(Pixels(r.down), Pixels(r.down + 2)));
        return FreiChenSum(corners, hn::Sub(Pixels(r.up + 1), Pixels(r.down + 1)));
    }
};

struct FreiChenY {  // 1 0 −1 / w 0 −w / 1 0 −1
    HWY_INLINE V16 operator()(const Rows3& r) const {
        const V16 corners = hn::Sub(hn::Add(Pixels(r.up), Pixels(r.down)),
                                    hn::Add(Pixels(r.up + 2), Pixels(r.down + 2)));
        return FreiChenSum(corners, hn::Sub(Pixels(r.mid), Pixels(r.mid + 2)));
    }
};

// The stored byte of a (floored) sum: the quotient by 9, × 9 on request, saturated to
// 0 … 255 by the narrowing. |quotient × 9| stays below 2^15 for |sum| ≤ 128 × 255.
template <bool kTimesNine>
HWY_INLINE hn::Vec<D8> StoredBytes(V16 sum) {
    const D16 d;
    V16 quotient = hn::MulHigh(sum, hn::Set(d, kOneNinth));
    if constexpr (kTimesNine) quotient = hn::Mul(quotient, hn::Set(d, 9));
    return hn::DemoteTo(D8(), quotient);
}

// Output pixels x … x + N − 1 of a row, N the number of 16-bit lanes.
template <bool kTimesNine, class SumOf>
HWY_INLINE void ConvolveVector(const SumOf& sumOf, const Rows3& rows, std::size_t x,
                               std::uint8_t* out) {
    const Rows3 at{rows.up + x, rows.mid + x, rows.down + x};
    hn::StoreU(StoredBytes<kTimesNine>(sumOf(at)), D8(), out + x);
}

// One output row of `count` pixels (the row's width − 2), whose left neighbours start the
// three source rows. A row shorter than one vector runs on zero-padded copies; a longer
// one ends with a vector that overlaps the one before and writes some pixels again, with
// the same values, as `out` is not a source row.
template <bool kTimesNine, class SumOf>
HWY_INLINE void ConvolveRow(const SumOf& sumOf, const Rows3& rows, std::uint8_t* out,
                            std::size_t count) {
    const std::size_t lanes = hn::Lanes(D16());
    if (count < lanes) {
        constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(std::int16_t);
        alignas(64) std::uint8_t padded[3][kMaxLanes + 2] = {};
        alignas(64) std::uint8_t result[kMaxLanes];
        std::memcpy(padded[0], rows.up, count + 2);
        std::memcpy(padded[1], rows.mid, count + 2);
        std::memcpy(padded[2], rows.down, count + 2);
        ConvolveVector<kTimesNine>(sumOf, Rows3{padded[0], padded[1], padded[2]}, 0, result);
        std::memcpy(out, result, count);
        return;
    }
    std::size_t x = 0;
    for (; x + lanes <= count; x += lanes) ConvolveVector<kTimesNine>(sumOf, rows, x, out);
    if (x < count) ConvolveVector<kTimesNine>(sumOf, rows, count - lanes, out);
}

template <class SumOf>
void ConvolveOneRow(const SumOf& sumOf, const Rows3& rows, std::size_t count, bool timesNine,
                    std::uint8_t* out) {
    if (timesNine)
        ConvolveRow<true>(sumOf, rows, out, count);
    else
        ConvolveRow<false>(sumOf, rows, out, count);
}

// Mask k of the table as whole numbers (for the rows whose record says they are).
constexpr IntegerMask TableMask(int k) {
    IntegerMask mask{};
    for (std::size_t e = 0; e < 9; ++e)
        mask.w[e] = static_cast<int>(kFilterMaskTable[static_cast<std::size_t>(k)].weights[e]);
    return mask;
}

template <int kRow>
bool RunIfTableMask(const MaskClass& mask, const Rows3& rows, std::size_t count, bool timesNine,
                    std::uint8_t* out) {
    constexpr IntegerMask kMask = TableMask(kRow);
    for (std::size_t e = 0; e < 9; ++e)
        if (mask.weights[e] != kMask.w[e]) return false;
    ConvolveOneRow(FixedWeights<kMask>(), rows, count, timesNine, out);
    return true;
}

// The rows of the table's whole-number masks, as the records tell, each of which gets a
// kernel of its own.
constexpr std::size_t kWholeNumberRowCount =
    static_cast<std::size_t>(std::ranges::count_if(kFilterMaskTable, &FilterMask::wholeNumbers));

constexpr std::array<int, kWholeNumberRowCount> WholeNumberRows() {
    std::array<int, kWholeNumberRowCount> rows{};
    std::size_t next = 0;
    for (const FilterMask& mask : kFilterMaskTable)
        if (mask.wholeNumbers) rows[next++] = mask.row;
    return rows;
}

template <std::size_t... kIndex>
constexpr auto WholeNumberRowSequence(std::index_sequence<kIndex...>) {
    return std::integer_sequence<int, WholeNumberRows()[kIndex]...>();
}

inline constexpr auto kWholeNumberRows =
    WholeNumberRowSequence(std::make_index_sequence<kWholeNumberRowCount>());

template <int... kRows>
bool RunIfTableMask(const MaskClass& mask, const Rows3& rows, std::size_t count, bool timesNine,
                    std::uint8_t* out, std::integer_sequence<int, kRows...>) {
    return (RunIfTableMask<kRows>(mask, rows, count, timesNine, out) || ...);
}

void ConvolveRowOf(const MaskClass& mask, const std::uint8_t* up, const std::uint8_t* mid,
                   const std::uint8_t* down, std::size_t width, bool timesNine, std::uint8_t* out) {
    const Rows3 rows{up, mid, down};
    const std::size_t count = width - 2;
    switch (mask.shape) {
        case MaskShape::FreiChenX:
            ConvolveOneRow(FreiChenX(), rows, count, timesNine, out + 1);
            return;
        case MaskShape::FreiChenY:
            ConvolveOneRow(FreiChenY(), rows, count, timesNine, out + 1);
            return;
        case MaskShape::SmallIntegers:
            if (!RunIfTableMask(mask, rows, count, timesNine, out + 1, kWholeNumberRows))
                ConvolveOneRow(VariableWeights(mask), rows, count, timesNine, out + 1);
            return;
        case MaskShape::General:
            return;  // not ours: Convolution.cpp applies the general rule
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

HWY_EXPORT(ConvolveRowOf);

void convolveRowVectorised(const MaskClass& mask, const std::uint8_t* up, const std::uint8_t* mid,
                           const std::uint8_t* down, std::size_t width, bool timesNine,
                           std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(ConvolveRowOf)(mask, up, mid, down, width, timesNine, out);
}

}  // namespace greylab
#endif
