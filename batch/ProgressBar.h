#pragma once
// The report on standard error while files are processed: one line per failed file and,
// when the stream is a terminal, a progress bar kept on the last line. Safe to call from
// several workers at once.

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace greylab::batch {

class ProgressBar {
  public:
    // `drawBar`: whether to draw the bar at all (only for a terminal).
    ProgressBar(std::FILE* stream, std::size_t total, bool drawBar);

    // One file done.
    void advance();
    // A whole line of text, written above the bar.
    void printLine(const std::string& line);
    // Removes the bar; nothing is drawn after this.
    void finish();

  private:
    void drawLocked();
    void clearLocked();

    std::mutex mutex_;
    std::FILE* stream_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool drawBar_;
};

}  // namespace greylab::batch
