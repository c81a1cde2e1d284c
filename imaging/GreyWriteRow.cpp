// greyWriteRow (GreyWrite.h), vectorised with run-time dispatch.

#include "imaging/GreyWrite.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file.
#define HWY_TARGET_INCLUDE "imaging/GreyWriteRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "imaging/detail/GreyPixels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_SCALAR
// The unnamed flag keeps the signature the same for every target, as the dispatch table needs.
void GreyWriteRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width, bool) {
    for (std::size_t j = 0; j < width; ++j)
        targetBgr[3 * j] = targetBgr[3 * j + 1] = targetBgr[3 * j + 2] = grey[j];
}
#else
void GreyWriteRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                  bool streamed) {
    // Reads a full group even at the row's end, where WriteGreyRow passes a padded copy.
    const auto load = [](const std::uint8_t* in) HWY_ATTR { return hn::LoadU(GreyBytes(), in); };
    // One input byte a pixel and no separate grey output, so the null pointer is never used.
    WriteGreyRowWith<1, false>(streamed, grey, targetBgr, nullptr, width, load);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

HWY_EXPORT(GreyWriteRow);

void greyWriteRow(const std::uint8_t* grey, std::uint8_t* targetBgr, std::size_t width,
                  RowStores stores) {
    HWY_DYNAMIC_DISPATCH(GreyWriteRow)(grey, targetBgr, width, stores == RowStores::Streamed);
}

}  // namespace greylab
#endif
