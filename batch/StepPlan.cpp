#include "batch/StepPlan.h"

#include "session/Refusals.h"

namespace greylab::batch {

StepPlan planSteps(const std::vector<Step>& steps) {
    StepPlan plan;
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Grey) {
            plan.grey = true;
            plan.afterGrey.clear();
        } else if (!plan.grey) {
            // A picture is open and 24-bit: only the grey image can be missing.
            plan.refusal = kNeedsGreyTone;
            return plan;
        } else {
            plan.afterGrey.push_back(step);
        }
    }
    return plan;
}

}  // namespace greylab::batch
