// greylab-batch: the steps of greylab's windows applied to many picture files without windows.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "batch/CommandLine.h"
#include "batch/FormatList.h"
#include "batch/OutputPaths.h"
#include "batch/OutputSync.h"
#include "batch/ParallelFor.h"
#include "batch/ProcessFile.h"
#include "batch/ProgressBar.h"
#include "batch/RowThreadsRule.h"
#include "batch/StopReport.h"
#include "batch/UsageError.h"
#include "formats/StopOnSignals.h"
#include "pixels/BlockPool.h"

namespace {

using namespace greylab::batch;

constexpr int kAllSucceeded = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

std::size_t defaultJobs() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors;
}

// The report follows the run's results while its progress bar exists.
class ReportedRun {
  public:
    ReportedRun(StopReport& report, std::size_t total, ProgressBar& progress) : report_(report) {
        report_.begin(total, &progress);
    }
    ~ReportedRun() { report_.end(); }
    ReportedRun(const ReportedRun&) = delete;
    ReportedRun& operator=(const ReportedRun&) = delete;

  private:
    StopReport& report_;
};

int run(const BatchOptions& options, StopReport& report) {
    const std::vector<OutputTarget> outputs = planOutputs(options);
    const ProcessingPath path = processingPathFromEnvironment();
    const std::size_t count = options.inputs.size();
    const std::size_t jobs =
        options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : defaultJobs();
    const RowThreads rowThreads = rowThreadsFor(std::min(jobs, count), defaultJobs());

    ProgressBar progress(stderr, count, isatty(STDERR_FILENO) == 1);
    const ReportedRun reported(report, count, progress);
    std::atomic<std::size_t> failures{0};
    // Each worker reuses the blocks of its own files, which are often of one size.
    const auto makeWorker = [] { return greylab::BlockPool(); };
    parallelFor(count, jobs, makeWorker, [&](greylab::BlockPool& blocks, std::size_t i) {
        const std::string& input = options.inputs[i];
        const FileJob job{input, outputs[i], options.steps, options.jpegQuality,
                          path,  rowThreads, &blocks,       options.memoryLimit};
        if (auto failure = processFile(job)) {
            ++failures;
            progress.printLine(input + ": " + *failure);
        } else if (outputs[i].toStandardOutput()) {
            report.writtenToStandardOutput();
        }
        progress.advance();
    });
    progress.finish();
    // Every result is on the device before the run says it succeeded.
    if (const auto failure = syncOutputFileSystems(outputs)) {
        std::fprintf(stderr, "greylab-batch: %s\n", failure->c_str());
        return kSomeFailed;
    }
    return failures == 0 ? kAllSucceeded : kSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    StopReport report;
    try {
        // Before any thread: a stop by SIGTERM, SIGINT or SIGHUP leaves every result complete
        // or absent and no temporary file behind, says which results were written, and ends
        // with status 128 + the signal's number.
        const greylab::formats::StopOnSignals stop([&report](int signal) { report.print(signal); });
        const BatchOptions options =
            parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        switch (options.action) {
            case BatchOptions::Action::Help:
                std::fputs(helpText().c_str(), stdout);
                return 0;
            case BatchOptions::Action::Version:
                std::fputs(versionText().c_str(), stdout);
                return 0;
            case BatchOptions::Action::ListFormats:
                std::fputs(formatListText().c_str(), stdout);
                return 0;
            case BatchOptions::Action::Run:
                return run(options, report);
        }
    } catch (const UsageError& error) {
        std::fprintf(stderr,
                     "greylab-batch: %s\nTry 'greylab-batch --help' for more information.\n",
                     error.what());
        return kUsageError;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "greylab-batch: %s\n", error.what());
        return kSomeFailed;
    }
    return kAllSucceeded;
}
