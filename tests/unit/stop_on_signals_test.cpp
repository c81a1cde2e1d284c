// The stop on SIGTERM, SIGINT and SIGHUP, in a child process each (death tests): the status
// is 128 + the signal's number, the report is the last word, a named temporary file is
// removed, and a result being put in place is finished before the end.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/AtomicOutputFile.h"
#include "formats/OutputPlacing.h"
#include "formats/StopOnSignals.h"
#include "tests/unit/support/TempFolder.h"

namespace greylab::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

class StopOnSignalsTest : public test::TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        // The child must share this test's folder: forked, not run again from the start.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
};

[[noreturn]] void waitForTheEnd() {
    for (;;) ::pause();
}

TEST_F(StopOnSignalsTest, EachSignalEndsWithItsStatusAndTheReportAsTheLastWord) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string name = signalName(signal);
        EXPECT_EXIT(
            {
                const StopOnSignals stop([](int stoppedBy) {
                    std::fprintf(stderr, "report: stopped by %s\n", signalName(stoppedBy));
                });
                ::kill(::getpid(), signal);
                waitForTheEnd();
            },
            testing::ExitedWithCode(128 + signal), "^report: stopped by " + name + "\n$")
            << name;
    }
}

// Where no file without a name can be made, the named one is removed by the stop; the
// target keeps what it had.
TEST_F(StopOnSignalsTest, ANamedTemporaryFileIsRemoved) {
    test::writeFile(path("out"), {1, 2});
    EXPECT_EXIT(
        {
            const StopOnSignals stop;
            AtomicOutputFile file(path("out"), Durability::SyncedByCaller, TemporaryFile::Named);
            const Bytes bytes(100000, 5);
            file.append(bytes.data(), bytes.size());
            file.writeAt(0, bytes);
            if (entries().size() != 2) std::_Exit(1);  // the target and the temporary file
            ::kill(::getpid(), SIGTERM);
            waitForTheEnd();
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    EXPECT_EQ(test::readFile(path("out")), (Bytes{1, 2}));
}

// A signal that comes while a result is put in place (the placing lock held) waits for it:
// the process is still running after the signal until the lock is given back, so that the
// result is complete.
TEST_F(StopOnSignalsTest, AStopWaitsForAResultBeingPutInPlace) {
    EXPECT_EXIT(
        {
            const StopOnSignals stop([](int) { std::fputs("stopped\n", stderr); });
            {
                const PlacingHold hold = holdOutputPlacing();
                ::kill(::getpid(), SIGTERM);
                ::usleep(200000);
                std::fputs("placed\n", stderr);
            }
            waitForTheEnd();
        },
        testing::ExitedWithCode(128 + SIGTERM), "^placed\nstopped\n$");
}

// Once it is gone, the signals are the calling thread's again, with their default action.
TEST_F(StopOnSignalsTest, AfterItTheSignalsActAsBefore) {
    EXPECT_EXIT(
        {
            { const StopOnSignals stop; }
            ::kill(::getpid(), SIGTERM);
            waitForTheEnd();
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace greylab::formats
