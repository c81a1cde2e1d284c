#pragma once
// The smallest of a benchmark's repetitions: on a machine that other work shares, the
// run least disturbed by it is the best estimate of an operation's own cost.

#include <algorithm>
#include <vector>

namespace greylab::bench {

inline double smallest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace greylab::bench
