#pragma once
// What greylab-batch says when a signal stops it (formats/StopOnSignals.h): how many of the
// run's results were written, and which, in the order they were completed:
//
//   greylab-batch: stopped by SIGTERM; 2 of 10 results were written:
//     out/a.png
//     out/b.png
//
// Each result named is complete; each one not named is absent, or as it was before the run.

#include <cstddef>
#include <string>
#include <vector>

#include "batch/ProgressBar.h"
#include "formats/OutputPlacing.h"

namespace greylab::batch {

class StopReport {
  public:
    StopReport() = default;
    StopReport(const StopReport&) = delete;
    StopReport& operator=(const StopReport&) = delete;

    // From the first file on: `total` results to come, each reported as it is put in place;
    // `progress`, drawn on standard error, is wiped before the report.
    void begin(std::size_t total, ProgressBar* progress);
    // After the last file: the bar is gone, the results stay counted.
    void end();
    // A result written to standard output, which has no name to be put in place under.
    void writtenToStandardOutput();

    // The report for a stop by `signal`. The stopping thread prints it with the placing
    // hold, which every change above is made under.
    std::string text(int signal) const;
    void print(int signal) const;

  private:
    bool begun_ = false;
    std::size_t total_ = 0;
    std::vector<std::string> written_;
    ProgressBar* progress_ = nullptr;
};

}  // namespace greylab::batch
