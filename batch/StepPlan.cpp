/*
 * Reduces a list of steps to its refusal, or to the steps that follow the last grey.
 */
#include "batch/StepPlan.h"

#include <algorithm>

namespace greylab::batch {

StepPlan planSteps(const std::vector<Step>& steps) {
    StepPlan plan;
    plan.refusal = refusalOfSteps(steps);
    if (plan.refusal) return plan;
    const auto lastGrey =
        std::ranges::find(steps.rbegin(), steps.rend(), Step::Kind::Grey, &Step::kind);
    plan.grey = lastGrey != steps.rend();
    // base() is the position just after the step found: grey, filter, grey, threshold keeps the
    // threshold alone. With no grey it is begin(), which keeps the whole list.
    plan.afterGrey.assign(lastGrey.base(), steps.end());
    return plan;
}

}  // namespace greylab::batch
