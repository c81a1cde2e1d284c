#pragma once
// What a list of steps does to a 24-bit picture, worked out before any pixel is read: the
// refusal it meets, if any, and the steps whose effect survives. A "grey" starts again from
// the picture as loaded and rewrites every pixel, so the steps before the last one leave
// nothing behind.

#include <vector>

#include "batch/Step.h"

namespace greylab::batch {

struct StepPlan {
    // The sentence of the first step refused (session/Refusals.h), nullptr when none is.
    const char* refusal = nullptr;
    // Whether a "grey" runs: the result is then grey, every pixel rewritten.
    bool grey = false;
    // The thresholds and filters after the last "grey", in order.
    std::vector<Step> afterGrey;
};

StepPlan planSteps(const std::vector<Step>& steps);

}  // namespace greylab::batch
