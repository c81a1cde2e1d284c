// The dispatched target, reported the same way the kernels are dispatched.

#include "imaging/KernelTarget.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imaging/KernelTarget.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace greylab {
namespace HWY_NAMESPACE {

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace greylab
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace greylab {

HWY_EXPORT(TargetName);

const char* kernelTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace greylab
#endif
