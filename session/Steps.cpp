/*
 * Turns step text into Step values and runs them on a whole picture. parseStepList cuts the text
 * at commas, and parseStep splits each piece at its first '=' and passes the value to the
 * threshold or mask parser; text that fits nothing leaves as a StepSyntaxError. runSteps sets up
 * the working image, then dispatches the steps in order until one is refused. refusalOfSteps sends
 * its list through runSteps too, so a forecast and a real run meet the same checks.
 */
#include "session/Steps.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "imaging/FilterMasks.h"
#include "session/FilterSteps.h"
#include "session/GreyToneStep.h"
#include "session/OpenStep.h"
#include "session/ThresholdSteps.h"

namespace greylab {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::int32_t parseThreshold(std::string_view text) {
    // from_chars takes a leading '-' but no '+'; "+5" is a natural way to write 5.
    std::string_view digits = text;
    // Without the test for '-', "+-5" would lose its plus and pass as -5. A lone "+" stays as it
    // is and fails in from_chars.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12x"
    // yields 12 but is refused. A value outside 32 bits comes back as an error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw StepSyntaxError("threshold " + quoted(text) +
                              " is not a whole number from -2147483648 to 2147483647");
    return value;
}

int parseMask(std::string_view text) {
    if (auto row = maskRowFor(text)) return *row;
    throw StepSyntaxError("unknown mask " + quoted(text) +
                          " (use a row number 0-9, a mask name or a short name; see --help)");
}

Refusal runStep(ImageState& state, const Step& step, TPicture& source, TPicture& result) {
    switch (step.kind) {
        case Step::Kind::Grey:
            return makeGreyTone(state, source, result);
        case Step::Kind::Threshold:
            return thresholdImage(state, step.threshold, result);
        case Step::Kind::Filter:
            return filterImage(state, step.maskRow, result);
    }
    return {};
}

}  // namespace

Step parseStep(std::string_view text) {
    const auto equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    // Without an '=', equals + 1 would wrap round to 0 and make the whole text the value.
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
    throw StepSyntaxError("unknown step " + quoted(text) +
                          " (expected grey, threshold=T or filter=MASK)");
}

std::vector<Step> parseStepList(std::string_view text) {
    std::vector<Step> steps;
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        // After the last comma the count is larger than what remains, and substr clips it. An
        // empty text or a trailing comma gives an empty piece, which parseStep refuses.
        steps.push_back(parseStep(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return steps;
}

Refusal runSteps(ImageState& state, TPicture& picture, std::span<const Step> steps) {
    // "open": the result view is a copy of the source view, which only Grey Tone reads. When
    // it runs at most once, the picture itself serves as both, without a copy, and the grey
    // tone is made in place.
    const auto greySteps = std::ranges::count_if(
        steps, [](const Step& step) { return step.kind == Step::Kind::Grey; });
    std::optional<TPicture> kept;
    // The first grey overwrites picture, so a second one needs the pixels as opened from this
    // copy, taken before the loop starts.
    if (greySteps > 1) kept.emplace().Assign(picture.Bitmap());
    TPicture& source = kept ? *kept : picture;
    const TBitmap& opened = picture.Bitmap();
    beginImage(state, ByteMatrix(opened.Height(), opened.Width(), state.Blocks()));

    // Nothing is rolled back on a refusal: state and picture keep what the earlier steps did.
    for (const Step& step : steps)
        if (const Refusal refusal = runStep(state, step, source, picture)) return refusal;
    return {};
}

Refusal refusalOfSteps(std::span<const Step> steps, TPixelFormat format) {
    // Every walk is bounded by the picture's size, so nothing but the checks does anything.
    TBitmap empty;
    empty.SetShape(0, 0, format);
    TPicture picture;
    picture.Assign(std::move(empty));
    // A new state, so the list is judged as at the start of a run, with no grey image made yet.
    ImageState state;
    return runSteps(state, picture, steps);
}

}  // namespace greylab
