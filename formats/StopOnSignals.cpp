#include "formats/StopOnSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "formats/OutputPlacing.h"

namespace greylab::formats {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int checked(int result, const char* what) {
    if (result < 0) throw std::system_error(errno, std::generic_category(), what);
    return result;
}

}  // namespace

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal";
    }
}

StopOnSignals::StopOnSignals(Report report) : report_(std::move(report)), signals_(-1), wake_(-1) {
    const sigset_t set = stopSignals();
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, &previousMask_); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    try {
        signals_ = FileDescriptor(checked(::signalfd(-1, &set, SFD_CLOEXEC), "signalfd"));
        wake_ = FileDescriptor(checked(::eventfd(0, EFD_CLOEXEC), "eventfd"));
        waiting_ = std::thread([this] { waitForSignal(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        throw;
    }
}

StopOnSignals::~StopOnSignals() {
    const std::uint64_t one = 1;
    // An eventfd takes an 8-byte write at once; it cannot fail short of a bad descriptor.
    const ssize_t written = ::write(wake_.get(), &one, sizeof one);
    (void)written;
    waiting_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopOnSignals::waitForSignal() {
    for (;;) {
        pollfd ready[2] = {{signals_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A signal that comes with the destructor's wake-up still stops the program.
        if ((ready[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals_.get(), &info, sizeof info) == ssize_t(sizeof info))
                stop(static_cast<int>(info.ssi_signo));
        }
        if ((ready[1].revents & POLLIN) != 0) return;
    }
}

void StopOnSignals::stop(int signal) {
    // Waits for a result being put in place, and keeps every other one out until the end.
    const PlacingHold hold = holdOutputPlacing();
    removeNamedTemporaries(hold);
    if (report_) {
        try {
            report_(signal);
        } catch (...) {
            // The report is a courtesy; the stop and its status are what matter.
        }
    }
    std::fflush(stderr);
    ::_exit(128 + signal);
}

}  // namespace greylab::formats
