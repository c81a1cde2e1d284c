#pragma once
// A program's stop on SIGTERM (what a batch system sends at a job's time limit, and what
// `timeout` and systemd send), SIGINT (^C) and SIGHUP (its terminal gone): it stops at
// once, with every result AtomicOutputFile writes complete or absent and no named temporary
// file left behind (OutputPlacing.h), says what it had done (its report), and ends with
// status 128 + the signal's number, as a shell reports a process the signal ended.
//
// Made first thing in main(), before any other thread: it blocks the three signals in the
// calling thread, every thread made later inherits that, and only its own thread, which
// waits for them, ever takes one. A stop that comes while a result is being put in place
// waits for it, so that result is complete.

#include <signal.h>

#include <functional>
#include <thread>

#include "formats/FileDescriptor.h"

namespace greylab::formats {

// "SIGTERM", "SIGINT" or "SIGHUP"; "signal" for any other.
const char* signalName(int signal);

class StopOnSignals {
  public:
    // Called on the stopping thread while it holds the placing lock, after the named
    // temporary files are removed; what it prints is the program's last word.
    using Report = std::function<void(int signal)>;

    explicit StopOnSignals(Report report = {});
    // Stops waiting and gives the signals back to the calling thread, where one that came
    // meanwhile takes its default action.
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

  private:
    void waitForSignal();
    [[noreturn]] void stop(int signal);

    sigset_t previousMask_{};
    Report report_;
    FileDescriptor signals_;  // the three signals, read as they come (signalfd)
    FileDescriptor wake_;     // written by the destructor to end the wait (eventfd)
    std::thread waiting_;
};

}  // namespace greylab::formats
