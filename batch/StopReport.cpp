/*
 * Collects the paths of completed results and words them as the message for a stop. begin()
 * registers a callback that appends each path and end() removes it; both work under the placing
 * hold, so a report printed under that hold never sees a half-made change.
 */
#include "batch/StopReport.h"

#include <cstdio>

#include "formats/StopOnSignals.h"

namespace greylab::batch {

void StopReport::begin(std::size_t total, ProgressBar* progress) {
    const formats::PlacingHold hold = formats::holdOutputPlacing();
    begun_ = true;
    total_ = total;
    progress_ = progress;
    // The callback holds `this`, so the object must stay alive until end() replaces the callback
    // with an empty one.
    formats::watchOutputPlacing(hold,
                                [this](const std::string& path) { written_.push_back(path); });
}

void StopReport::end() {
    const formats::PlacingHold hold = formats::holdOutputPlacing();
    formats::watchOutputPlacing(hold, {});
    progress_ = nullptr;
}

void StopReport::writtenToStandardOutput() {
    const formats::PlacingHold hold = formats::holdOutputPlacing();
    written_.emplace_back("standard output");
}

std::string StopReport::text(int signal) const {
    std::string text = std::string("greylab-batch: stopped by ") + formats::signalName(signal);
    if (!begun_) return text + " before any file was read\n";
    text += "; " + std::to_string(written_.size()) + " of " + std::to_string(total_) +
            " results were written";
    if (written_.empty()) return text + "\n";
    text += ":\n";
    for (const std::string& result : written_) text += "  " + result + "\n";
    return text;
}

void StopReport::print(int signal) const {
    // Wiping the bar first puts the report at the start of a clean line. finish() takes the bar's
    // own mutex, so the caller must not hold it.
    if (progress_ != nullptr) progress_->finish();
    std::fputs(text(signal).c_str(), stderr);
}

}  // namespace greylab::batch
