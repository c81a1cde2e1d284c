// Per-target building blocks of the row kernels that write grey pixels: a vector of grey
// bytes becomes as many pixels whose three bytes are equal. Included once per Highway
// target.

#if defined(GREYLAB_IMAGING_GREY_PIXELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GREYLAB_IMAGING_GREY_PIXELS_INL_H_
#undef GREYLAB_IMAGING_GREY_PIXELS_INL_H_
#else
#define GREYLAB_IMAGING_GREY_PIXELS_INL_H_
#endif

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The scalar target (CPUs without SSSE3) has no byte shuffles; its kernels are plain loops.
#if HWY_TARGET != HWY_SCALAR

// A group is one vector of grey bytes: 16 pixels with 128-bit vectors, 32 with 256-bit
// ones. Wider vectors are capped at 256 bits: these walks are bound by memory, not by
// arithmetic, and the AVX-512 targets then run the very code that AVX2 machines test.
using GreyBytes = hn::CappedTag<std::uint8_t, 32>;
using GreyVec = hn::Vec<GreyBytes>;
inline constexpr std::size_t kGroup = hn::MaxLanes(GreyBytes());
static_assert(kGroup == 16 || kGroup == 32);

// Byte k of the 3 × kGroup output bytes is grey byte k / 3. Per 16-byte block that is one
// byte shuffle of the grey vector through one of three tables, T0 for output bytes 0–15,
// T1 for 16–31, T2 for 32–47, and again from grey byte 16 on.
alignas(32) inline constexpr std::uint8_t kT0[16] = {0, 0, 0, 1, 1, 1, 2, 2,
                                                     2, 3, 3, 3, 4, 4, 4, 5};
alignas(32) inline constexpr std::uint8_t kT1[16] = {5, 5, 6, 6, 6, 7, 7,  7,
                                                     8, 8, 8, 9, 9, 9, 10, 10};
alignas(32) inline constexpr std::uint8_t kT2[16] = {10, 11, 11, 11, 12, 12, 12, 13,
                                                     13, 13, 14, 14, 14, 15, 15, 15};
// With two blocks a vector, the three output vectors take [T0 T1] from the lower grey
// block, [T2 T0] from both, and [T1 T2] from the upper one (block index relative to it).
alignas(32) inline constexpr std::uint8_t kT0T1[32] = {0, 0, 0, 1, 1, 1, 2, 2, 2,  3, 3,
                                                       3, 4, 4, 4, 5, 5, 5, 6, 6,  6, 7,
                                                       7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
alignas(32) inline constexpr std::uint8_t kT2T0[32] = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14,
                                                       14, 14, 15, 15, 15, 0,  0,  0,  1,  1,  1,
                                                       2,  2,  2,  3,  3,  3,  4,  4,  4,  5};
alignas(32) inline constexpr std::uint8_t kT1T2[32] = {5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  8,
                                                       9,  9,  9,  10, 10, 10, 11, 11, 11, 12, 12,
                                                       12, 13, 13, 13, 14, 14, 14, 15, 15, 15};

// Streamed stores bypass the cache and need `bgr` aligned to the vector size.
template <bool kStream>
HWY_INLINE void StoreGreyPixels(GreyVec grey, std::uint8_t* HWY_RESTRICT bgr) {
    const GreyBytes d;
    GreyVec first, second, third;
    if constexpr (kGroup == 16) {
        first = hn::TableLookupBytes(grey, hn::Load(d, kT0));
        second = hn::TableLookupBytes(grey, hn::Load(d, kT1));
        third = hn::TableLookupBytes(grey, hn::Load(d, kT2));
    } else {
        first = hn::TableLookupBytes(hn::ConcatLowerLower(d, grey, grey), hn::Load(d, kT0T1));
        second = hn::TableLookupBytes(grey, hn::Load(d, kT2T0));
        third = hn::TableLookupBytes(hn::ConcatUpperUpper(d, grey, grey), hn::Load(d, kT1T2));
    }
    if constexpr (kStream) {
        hn::Stream(first, d, bgr);
        hn::Stream(second, d, bgr + kGroup);
        hn::Stream(third, d, bgr + 2 * kGroup);
    } else {
        hn::StoreU(first, d, bgr);
        hn::StoreU(second, d, bgr + kGroup);
        hn::StoreU(third, d, bgr + 2 * kGroup);
    }
}

inline constexpr std::size_t kPrefetchBytes = 2048;

// Walks a row in groups. `greyOf(in)` reads the input of one group (`kInBytes` bytes per
// pixel) and gives its grey bytes, which go to the 24-bit row and, when `kAlsoGrey`, to
// `grey`. Partial groups (the last one, and with `kStream` the pixels before the first
// aligned position of the 24-bit row) run on copies padded with zeros, so that every pixel
// takes the same arithmetic and nothing outside the row is read or written. `in` may be
// `grey` (in place): each group is read before it is written.
template <std::size_t kInBytes, bool kAlsoGrey, bool kStream, class GreyOf>
HWY_INLINE void WriteGreyRow(const std::uint8_t* in, std::uint8_t* bgr, std::uint8_t* grey,
                             std::size_t width, const GreyOf& greyOf) {
    const GreyBytes d;
    const auto partialGroup = [&](std::size_t j, std::size_t count) HWY_ATTR {
        alignas(32) std::uint8_t inCopy[kInBytes * kGroup] = {};
        alignas(32) std::uint8_t bgrCopy[3 * kGroup];
        alignas(32) std::uint8_t greyCopy[kGroup];
        std::memcpy(inCopy, in + kInBytes * j, kInBytes * count);
        const GreyVec v = greyOf(inCopy);
        StoreGreyPixels<false>(v, bgrCopy);
        std::memcpy(bgr + 3 * j, bgrCopy, 3 * count);
        if constexpr (kAlsoGrey) {
            hn::Store(v, d, greyCopy);
            std::memcpy(grey + j, greyCopy, count);
        }
    };
    std::size_t j = 0;
    if constexpr (kStream) {
        // Three bytes a pixel: one of the next kGroup pixels starts on an aligned byte, and
        // from there every group (3 × kGroup bytes) does.
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(bgr) % kGroup;
        while (j < width && (misalignment + 3 * j) % kGroup != 0) ++j;
        if (j != 0) partialGroup(0, j);
    }
    for (; j + kGroup <= width; j += kGroup) {
        // Asking for the input well ahead lets its loads from memory overlap the work on
        // the groups before it (some 15 % on a 24 MP picture). A hint past the row's end
        // is harmless; the address is formed as an integer, not as a pointer past it.
        hwy::Prefetch(reinterpret_cast<const std::uint8_t*>(  // NOLINT(performance-no-int-to-ptr)
            reinterpret_cast<std::uintptr_t>(in + kInBytes * j) + kPrefetchBytes));
        const GreyVec v = greyOf(in + kInBytes * j);
        StoreGreyPixels<kStream>(v, bgr + 3 * j);
        if constexpr (kAlsoGrey) hn::StoreU(v, d, grey + j);
    }
    if (j < width) partialGroup(j, width - j);
}

// WriteGreyRow with the kind of stores chosen at run time (streamed for outputs that outgrow
// the caches), so the row kernels need not spell out both instantiations.
template <std::size_t kInBytes, bool kAlsoGrey, class GreyOf>
HWY_INLINE void WriteGreyRowWith(bool streamed, const std::uint8_t* in, std::uint8_t* bgr,
                                 std::uint8_t* grey, std::size_t width, const GreyOf& greyOf) {
    if (streamed)
        WriteGreyRow<kInBytes, kAlsoGrey, true>(in, bgr, grey, width, greyOf);
    else
        WriteGreyRow<kInBytes, kAlsoGrey, false>(in, bgr, grey, width, greyOf);
}

// Walks a row in groups as WriteGreyRow does, writing the grey bytes only: for a consumer
// that reads grey values and has no 24-bit row to fill. `in` may be `grey` (in place). With
// `kStream` the groups from the first aligned byte of `grey` on are streamed to memory;
// partial groups run on padded copies, as in WriteGreyRow.
template <std::size_t kInBytes, bool kStream, class GreyOf>
HWY_INLINE void WriteGreyValues(const std::uint8_t* in, std::uint8_t* grey, std::size_t width,
                                const GreyOf& greyOf) {
    const GreyBytes d;
    const auto partialGroup = [&](std::size_t j, std::size_t count) HWY_ATTR {
        alignas(32) std::uint8_t inCopy[kInBytes * kGroup] = {};
        alignas(32) std::uint8_t greyCopy[kGroup];
        std::memcpy(inCopy, in + kInBytes * j, kInBytes * count);
        hn::Store(greyOf(inCopy), d, greyCopy);
        std::memcpy(grey + j, greyCopy, count);
    };
    const auto store = [&](GreyVec v, std::uint8_t* to) HWY_ATTR {
        if constexpr (kStream)
            hn::Stream(v, d, to);
        else
            hn::StoreU(v, d, to);
    };
    std::size_t j = 0;
    if constexpr (kStream) {
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(grey) % kGroup;
        if (misalignment != 0) {
            j = std::min(width, kGroup - misalignment);
            partialGroup(0, j);
        }
    }
    if constexpr (kInBytes == 1) {
        // Grey values to grey values (the threshold on its own) read one byte a byte
        // written, so the loop itself is a fair share of the cost: four groups a turn, and
        // no prefetch, which the processor's own does as well for a single stream.
        for (; j + 4 * kGroup <= width; j += 4 * kGroup) {
            const GreyVec a = greyOf(in + j), b = greyOf(in + j + kGroup),
                          c = greyOf(in + j + 2 * kGroup), e = greyOf(in + j + 3 * kGroup);
            store(a, grey + j);
            store(b, grey + j + kGroup);
            store(c, grey + j + 2 * kGroup);
            store(e, grey + j + 3 * kGroup);
        }
    }
    for (; j + kGroup <= width; j += kGroup) {
        // As in WriteGreyRow: colour input asked for well ahead.
        if constexpr (kInBytes != 1)
            hwy::Prefetch(
                reinterpret_cast<const std::uint8_t*>(  // NOLINT(performance-no-int-to-ptr)
                    reinterpret_cast<std::uintptr_t>(in + kInBytes * j) + kPrefetchBytes));
        store(greyOf(in + kInBytes * j), grey + j);
    }
    if (j < width) partialGroup(j, width - j);
}

// WriteGreyValues with the kind of stores chosen at run time.
template <std::size_t kInBytes, class GreyOf>
HWY_INLINE void WriteGreyValuesWith(bool streamed, const std::uint8_t* in, std::uint8_t* grey,
                                    std::size_t width, const GreyOf& greyOf) {
    if (streamed)
        WriteGreyValues<kInBytes, true>(in, grey, width, greyOf);
    else
        WriteGreyValues<kInBytes, false>(in, grey, width, greyOf);
}

#endif  // HWY_TARGET != HWY_SCALAR

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#endif  // GREYLAB_IMAGING_GREY_PIXELS_INL_H_
