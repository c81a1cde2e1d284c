#pragma once
// What a list of steps does to a 24-bit picture, worked out before any pixel is read: the
// refusal it meets, if any (found by the steps themselves, session/Steps.h), and the steps
// whose effect survives. A "grey" starts again from the picture as loaded and rewrites
// every pixel, so the steps before the last one leave nothing behind.

#include <vector>

#include "session/Refusal.h"
#include "session/Steps.h"

namespace greylab {

struct StepPlan {
    // The first step refused; no refusal when every step runs.
    Refusal refusal;
    // Whether a "grey" runs: the result is then grey, every pixel rewritten.
    bool grey = false;
    // The thresholds and filters after the last "grey", in order.
    std::vector<Step> afterGrey;
};

StepPlan planSteps(const std::vector<Step>& steps);

// The plan of thresholds and filters run on a picture that is grey already (a grey image
// given as such): as if a "grey" came first. `steps` holds no "grey".
StepPlan planOnGreyImage(const std::vector<Step>& steps);

}  // namespace greylab
