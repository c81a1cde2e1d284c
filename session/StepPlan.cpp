/*
 * Reduces a list of steps to those whose effect reaches the result.
 */
#include "session/StepPlan.h"

#include <algorithm>
#include <stdexcept>

namespace greylab {

StepPlan planSteps(const std::vector<Step>& steps) {
    StepPlan plan;
    plan.refusal = refusalOfSteps(steps);
    if (plan.refusal) return plan;
    const auto lastGrey =
        std::ranges::find(steps.rbegin(), steps.rend(), Step::Kind::Grey, &Step::kind);
    plan.grey = lastGrey != steps.rend();
    // base() points one past the grey found, so "grey,threshold=5,grey,filter=1" leaves only the
    // filter; with no grey it is steps.begin().
    plan.afterGrey.assign(lastGrey.base(), steps.end());
    return plan;
}

StepPlan planOnGreyImage(const std::vector<Step>& steps) {
    if (std::ranges::find(steps, Step::Kind::Grey, &Step::kind) != steps.end())
        throw std::logic_error("a grey image takes no grey step");
    StepPlan plan;
    plan.grey = true;
    plan.afterGrey = steps;
    return plan;
}

}  // namespace greylab
