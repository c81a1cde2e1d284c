#pragma once
// One processing step of greylab-batch and the parsing of its command-line text:
//   grey          the "Grey Tone" command
//   threshold=T   thresholding "ok" at T (any signed 32-bit integer)
//   filter=MASK   selecting a mask in the filtering window, then "ok"

#include <cstdint>
#include <string_view>
#include <vector>

namespace greylab::batch {

struct Step {
    enum class Kind { Grey, Threshold, Filter };
    Kind kind = Kind::Grey;
    std::int32_t threshold = 0;  // Kind::Threshold only
    int maskRow = 0;             // Kind::Filter only: the filtering window's list row, 0 … 9

    friend bool operator==(const Step&, const Step&) = default;
};

// Throws UsageError for an unknown step, a threshold that is not a signed
// 32-bit integer or an unknown mask.
Step parseStep(std::string_view text);

// A comma-separated list such as "grey,filter=sobel-x,threshold=100".
std::vector<Step> parseStepList(std::string_view text);

}  // namespace greylab::batch
