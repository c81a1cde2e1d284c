#pragma once
// The steps of greylab-batch and of the Python module, written as text, and a whole
// picture run through them by the windows' own steps:
//   grey          the "Grey Tone" command
//   threshold=T   thresholding "ok" at T (any signed 32-bit integer)
//   filter=MASK   selecting a mask in the filtering window, then "ok"; MASK is the list
//                 row (0 … 9), the row's text or its short name, in any case

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pixels/Failure.h"
#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Refusal.h"

namespace greylab {

struct Step {
    enum class Kind { Grey, Threshold, Filter };
    Kind kind = Kind::Grey;
    std::int32_t threshold = 0;  // Kind::Threshold only
    int maskRow = 0;             // Kind::Filter only: the filtering window's list row, 0 … 9

    friend bool operator==(const Step&, const Step&) = default;
};

// Text that names no step: an unknown step, a threshold that is not a signed 32-bit
// integer, an unknown mask. The message says which and what was expected.
class StepSyntaxError : public Failure {
    using Failure::Failure;
};

Step parseStep(std::string_view text);
// A comma-separated list such as "grey,filter=sobel-x,threshold=100".
std::vector<Step> parseStepList(std::string_view text);

// `picture` opened (as the windows' "open" makes its working image) and every step run on
// it, in order, by the windows' own steps, on `state`, which must be as at the start of a
// run. The picture becomes the result. The first refusal ends the run and is returned.
Refusal runSteps(ImageState& state, TPicture& picture, std::span<const Step> steps);

// The refusal runSteps meets on a picture of pixel format `format`, if any, found without
// looking at a single pixel: the same steps run on a picture of that format and no pixels.
// Every step needs a 24-bit picture, so on any other format every list but an empty one is
// refused.
Refusal refusalOfSteps(std::span<const Step> steps, TPixelFormat format = pf24bit);

}  // namespace greylab
