/*
 * Turns command-line text into steps. parseStepList cuts the text at commas and hands each piece
 * to parseStep, which cuts at the first '=' and passes the value on to parseThreshold or
 * parseMask. Text that fits nowhere throws UsageError, so a caller gets the complete list or none.
 */
#include "batch/Step.h"

#include <charconv>
#include <string>

#include "batch/MaskNames.h"
#include "batch/UsageError.h"

namespace greylab::batch {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::int32_t parseThreshold(std::string_view text) {
    // from_chars takes a leading '-' but no '+'; "+5" is a natural way to write 5.
    std::string_view digits = text;
    // The look at the second character keeps "+-5" from being read as -5: the '+' stays and
    // from_chars rejects it.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Comparing `end` refuses trailing text: "12x" yields 12 but stops before the x. A value out
    // of range is reported through `error`.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw UsageError("threshold " + quoted(text) +
                         " is not a whole number from -2147483648 to 2147483647");
    return value;
}

int parseMask(std::string_view text) {
    if (auto row = maskRowFor(text)) return *row;
    throw UsageError("unknown mask " + quoted(text) +
                     " (use a row number 0-9, a mask name or a short name; see --help)");
}

}  // namespace

Step parseStep(std::string_view text) {
    const auto equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    // Tells "threshold" from "threshold=": the first is an unknown step, the second reaches
    // parseThreshold with an empty value and fails there.
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view();

    Step step;
    if ((name == "grey" || name == "gray") && !hasValue) {
        step.kind = Step::Kind::Grey;
        return step;
    }
    if (name == "threshold" && hasValue) {
        step.kind = Step::Kind::Threshold;
        step.threshold = parseThreshold(value);
        return step;
    }
    if (name == "filter" && hasValue) {
        step.kind = Step::Kind::Filter;
        step.maskRow = parseMask(value);
        return step;
    }
    throw UsageError("unknown step " + quoted(text) +
                     " (expected grey, threshold=T or filter=MASK)");
}

std::vector<Step> parseStepList(std::string_view text) {
    std::vector<Step> steps;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        // For the last piece comma is npos, and the huge count makes substr run to the end. An
        // empty piece, as in "grey,,grey", goes to parseStep too and throws.
        steps.push_back(parseStep(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return steps;
}

}  // namespace greylab::batch
