/*
 * Keeps a text bar of fixed width on one terminal line by drawing over it. Each public method
 * takes the mutex before it calls the Locked helpers, which count on it being held. With the bar
 * off both helpers return at once, so printLine then writes just its text.
 */
#include "batch/ProgressBar.h"

namespace greylab::batch {

namespace {
constexpr std::size_t kBarWidth = 30;
}

ProgressBar::ProgressBar(std::FILE* stream, std::size_t total, bool drawBar)
    : stream_(stream), total_(total), drawBar_(drawBar && total > 0) {
    std::lock_guard lock(mutex_);
    drawLocked();
}

void ProgressBar::advance() {
    std::lock_guard lock(mutex_);
    ++done_;
    drawLocked();
}

void ProgressBar::printLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    clearLocked();
    std::fprintf(stream_, "%s\n", line.c_str());
    drawLocked();
}

void ProgressBar::finish() {
    std::lock_guard lock(mutex_);
    clearLocked();
    drawBar_ = false;
}

void ProgressBar::drawLocked() {
    if (!drawBar_) return;
    // Rounds down: 2 of 7 gives 60 / 7 = 8 cells. The constructor turns the bar off for a total of
    // 0, so this never divides by zero; done_ must not pass total_, or the subtraction below
    // wraps.
    const std::size_t filled = done_ * kBarWidth / total_;
    std::string bar(filled, '#');
    bar.append(kBarWidth - filled, '-');
    std::fprintf(stream_, "\r[%s] %zu/%zu", bar.c_str(), done_, total_);
    std::fflush(stream_);
}

void ProgressBar::clearLocked() {
    if (!drawBar_) return;
    std::fputs("\r\033[K", stream_);  // back to the line's start, then erase to its end
}

}  // namespace greylab::batch
