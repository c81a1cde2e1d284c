// Loading and saving picture files: the choice by extension, the failures of the file
// system with their texts, and saves that replace a file only once they are complete.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/BitmapBytes.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/TPicture.h"
#include "tests/unit/support/BmpBuilder.h"
#include "tests/unit/support/TempFolder.h"

namespace greylab {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs loadPictureFile and saveBitmapFile on real files in a temporary folder and checks the bytes
// on disk as well as the failure raised. outcomeOf turns a call into a string, so that success,
// kind of failure and message are compared in one step. inChild runs a job in a forked process and
// brings its string back through a pipe, so that resource limits and mounts set there do not reach
// the test process. Several save tests also list the folder afterwards, which would reveal a
// temporary file left behind.
TBitmap patternBitmap(int width, int height, TPixelFormat format) {
    return TBitmap(test::patternPicture(width, height, format));
}

// The failure a call raises, as "Kind: message", or "ok".
std::string outcomeOf(const std::function<void()>& call) {
    // Handlers are tried from top to bottom, so the general Exception has to stay last; placed
    // earlier, it would catch the kinds derived from it and their names would be lost.
    try {
        call();
        return "ok";
    } catch (const EInvalidGraphic& e) {
        return "EInvalidGraphic: " + e.Message();
    } catch (const EFOpenError& e) {
        return "EFOpenError: " + e.Message();
    } catch (const EFCreateError& e) {
        return "EFCreateError: " + e.Message();
    } catch (const EReadError& e) {
        return "EReadError: " + e.Message();
    } catch (const EWriteError& e) {
        return "EWriteError: " + e.Message();
    } catch (const Exception& e) {
        return "Exception: " + e.Message();
    }
}

// Runs `job` in a child process, for what must not touch this one (resource limits,
// mount namespaces), and returns the text it produced.
std::string inChild(const std::function<std::string()>& job) {
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string text = job();
        const ssize_t ignored = write(channel[1], text.data(), text.size());
        (void)ignored;
        // Ends the child without running exit handlers or flushing stdio buffers copied from the
        // parent, and keeps it from going on into the remaining tests.
        _exit(0);
    }
    // The parent must give up its own write end: read reports the end of the data only once no
    // write end is open, so the loop below would otherwise wait forever.
    close(channel[1]);
    std::string text;
    char buffer[256];
    // Collects the text in pieces of up to 256 bytes and stops at the end of the data or on an
    // error.
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    // Waits only after the pipe has been drained, since a child blocked on a full pipe could not
    // exit. The status is not evaluated; a child that dies before it writes gives an empty text.
    waitpid(child, &status, 0);
    return text;
}

using PictureFile = test::TempFolder;
using test::readFile;
using test::writeFile;

TEST_F(PictureFile, TheKindFollowsTheExtensionOfTheLastPathElement) {
    // Each name gets the same valid bitmap, so the outcomes can differ only because of the name.
    const Bytes bmp = test::buildBmp({});
    fs::create_directory(dir_ / "folder.png");
    fs::create_directory(dir_ / "folder.bmp");
    struct Case {
        std::string name;
        std::string outcome;
    };
    // Only the part after the last dot of the last path element counts: picture.bmp.txt is a .txt,
    // and folder.bmp/noext has no extension, which the message shows as a lone dot. Case does not
    // matter for the choice, but the message repeats it as given.
    const Case cases[] = {
        {"lower.bmp", "ok"},
        {"UPPER.BMP", "ok"},
        {"mixed.bMp", "ok"},
        {"two.dots.bmp", "ok"},
        {"folder.png/inside.bmp", "ok"},
        {"picture.png", "EInvalidGraphic: Unknown picture file extension (.png)"},
        {"picture.PNG", "EInvalidGraphic: Unknown picture file extension (.PNG)"},
        {"picture.bmp.txt", "EInvalidGraphic: Unknown picture file extension (.txt)"},
        {"noext", "EInvalidGraphic: Unknown picture file extension (.)"},
        {"folder.bmp/noext", "EInvalidGraphic: Unknown picture file extension (.)"},
        {"trailing.", "EInvalidGraphic: Unknown picture file extension (.)"},
    };
    for (const Case& c : cases) {
        writeFile(path(c.name), bmp);
        EXPECT_EQ(outcomeOf([&] { loadPictureFile(path(c.name)); }), c.outcome) << c.name;
    }
}

TEST_F(PictureFile, TheExtensionIsCheckedBeforeTheFileIsOpened) {
    // The file does not exist, so opening it first would give EFOpenError instead, as in the next
    // test.
    EXPECT_EQ(outcomeOf([&] { loadPictureFile(path("missing.gif")); }),
              "EInvalidGraphic: Unknown picture file extension (.gif)");
}

TEST_F(PictureFile, FilesThatCannotBeOpenedNameTheirPath) {
    // On Linux a directory can be opened for reading and fails only when it is read, so this case
    // may take another path than a missing file; the outcome must still be the same.
    fs::create_directory(dir_ / "directory.bmp");
    for (const std::string& name :
         {path("missing.bmp"), path("directory.bmp"), path("no/such/folder/x.bmp")})
        EXPECT_EQ(outcomeOf([&] { loadPictureFile(name); }),
                  "EFOpenError: Cannot open file " + name);
}

TEST_F(PictureFile, LoadingGivesTheCodecsResults) {
    writeFile(path("empty.bmp"), {});
    writeFile(path("short.bmp"), {'B', 'M', 0});
    writeFile(path("text.bmp"), Bytes(20, 'x'));
    // An empty file loads as an empty picture and not as an error. The three-byte file has the
    // right signature but ends inside the header, while the twenty bytes of text are long enough
    // for the file header and fail on the signature.
    EXPECT_TRUE(loadPictureFile(path("empty.bmp")).Empty());
    EXPECT_EQ(outcomeOf([&] { loadPictureFile(path("short.bmp")); }),
              "EReadError: Stream read error");
    EXPECT_EQ(outcomeOf([&] { loadPictureFile(path("text.bmp")); }),
              "EInvalidGraphic: Bitmap image is not valid");
}

TEST_F(PictureFile, SavedFilesLoadBackUnderExactlyTheGivenName) {
    const TBitmap original = patternBitmap(5, 3, pf24bit);
    // Saving neither checks nor adds an extension. Loading does require one, which is why the
    // bytes are copied to copy.bmp below.
    saveBitmapFile(original, path("no-extension"));
    EXPECT_EQ(entries(), std::vector<std::string>{"no-extension"});
    EXPECT_EQ(readFile(path("no-extension")), encodeBmp(original));
    writeFile(path("copy.bmp"), readFile(path("no-extension")));
    const TBitmap copy = loadPictureFile(path("copy.bmp"));
    // ScanLine is called for rows 0 to 2 below, so a wrong height has to end the test here.
    ASSERT_EQ(copy.Height(), 3);
    // Whole strides are compared, so the bytes after the last pixel of a row count as well.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(Bytes(copy.ScanLine(y), copy.ScanLine(y) + copy.Stride()),
                  Bytes(original.ScanLine(y), original.ScanLine(y) + original.Stride()));
}

TEST_F(PictureFile, SavingReplacesAnExistingFileWhole) {
    // Much longer than the new file, so overwriting in place without cutting the rest would leave
    // a tail of 0xAB bytes.
    writeFile(path("old.bmp"), Bytes(100000, 0xAB));
    const TBitmap small = patternBitmap(2, 2, pf8bit);
    saveBitmapFile(small, path("old.bmp"));
    EXPECT_EQ(readFile(path("old.bmp")), encodeBmp(small));
    // An empty bitmap is saved as a file of zero bytes; the old file is neither kept nor removed.
    // This mirrors the loading of an empty file.
    saveBitmapFile(TBitmap(), path("old.bmp"));
    EXPECT_TRUE(fs::exists(path("old.bmp")));
    EXPECT_EQ(fs::file_size(path("old.bmp")), 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"old.bmp"});
}

TEST_F(PictureFile, SavingIntoAMissingFolderCreatesNothing) {
    const std::string target = path("absent/picture.bmp");
    EXPECT_EQ(outcomeOf([&] { saveBitmapFile(patternBitmap(1, 1, pf24bit), target); }),
              "EFCreateError: Cannot create file " + target);
    // The missing folder must not be created on the way either.
    EXPECT_TRUE(entries().empty());
}

TEST_F(PictureFile, SavingOverAFolderIsRefused) {
    fs::create_directory(dir_ / "folder.bmp");
    EXPECT_EQ(outcomeOf([&] { saveBitmapFile(patternBitmap(1, 1, pf24bit), path("folder.bmp")); }),
              "EFCreateError: Cannot create file " + path("folder.bmp"));
    // Replacing the target must not remove a folder of the same name, even an empty one.
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.bmp"));
}

// /proc takes no new files, not even from root.
TEST_F(PictureFile, SavingWhereNoFileMayBeCreatedFails) {
    const std::string target = "/proc/greylab-picture.bmp";
    EXPECT_EQ(outcomeOf([&] { saveBitmapFile(patternBitmap(1, 1, pf24bit), target); }),
              "EFCreateError: Cannot create file " + target);
    EXPECT_FALSE(fs::exists(target));
}

// A folder on a read-only mount refuses root too. The mount lives in a private mount
// namespace of a child process, so it vanishes with the child whatever happens.
TEST_F(PictureFile, SavingIntoAReadOnlyFolderLeavesItsFileAlone) {
    const Bytes before = test::buildBmp({});
    writeFile(path("existing.bmp"), before);
    const std::string folder = dir_.string();
    const std::string result = inChild([&]() -> std::string {
        // The order matters: the child gets its own mount namespace, mounts are made private so
        // that nothing spreads to the parent, the folder is bound onto itself to become a mount
        // point, and only then is that mount made read-only, because the first bind ignores the
        // read-only flag. The first failing step leads to the chmod fallback, which is no use to
        // root, whom permission bits do not stop.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                0) {
            // Without the right to mount, an unprivileged user can still lose write access.
            if (geteuid() == 0 || chmod(folder.c_str(), 0555) != 0) return "unsupported";
        }
        const TBitmap bitmap = patternBitmap(4, 4, pf24bit);
        // Both outcomes travel back as one text with a line break between them, since a failed
        // expectation inside the child would not be recorded in the parent.
        return outcomeOf([&] { saveBitmapFile(bitmap, folder + "/existing.bmp"); }) + "\n" +
               outcomeOf([&] { saveBitmapFile(bitmap, folder + "/new.bmp"); });
    });
    // The fallback changes the mode of the real folder, which outlasts the child, so write access
    // has to come back before the folder can be cleaned up. This stands before the skip so that it
    // happens on that path too.
    chmod(folder.c_str(), 0755);
    if (result == "unsupported") GTEST_SKIP() << "no way to make a read-only folder here";
    EXPECT_EQ(result, "EFCreateError: Cannot create file " + path("existing.bmp") +
                          "\nEFCreateError: Cannot create file " + path("new.bmp"));
    EXPECT_EQ(readFile(path("existing.bmp")), before);
    EXPECT_EQ(entries(), std::vector<std::string>{"existing.bmp"});
}

// A write that stops short: a file size limit (which binds root as well) cuts the
// temporary file. The existing file must stay byte for byte as it was.
TEST_F(PictureFile, ASaveThatFailsPartWayLeavesTheExistingFileAsItWas) {
    Bytes before(5000);
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint8_t>(i * 13);
    writeFile(path("existing.bmp"), before);
    const std::string target = path("existing.bmp");
    const std::string result = inChild([&] {
        // By default this signal kills the process at the limit. Ignored, it lets the write fail
        // with an error code that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 9 MB of rows: the first large block fits under the limit, the second does not.
        const rlimit limit{8600 * 1024, 8600 * 1024};
        // The limit is 8,806,400 bytes, while 1000 rows of 9000 bytes need 9,000,000 for the
        // pixels alone. It is set in the child only, so the parent can still write files of any
        // size.
        setrlimit(RLIMIT_FSIZE, &limit);
        return outcomeOf([&] { saveBitmapFile(patternBitmap(3000, 1000, pf24bit), target); });
    });
    EXPECT_EQ(result, "EWriteError: Stream write error");
    EXPECT_EQ(readFile(path("existing.bmp")), before);
    // The temporary file that was cut short must be gone as well.
    EXPECT_EQ(entries(), std::vector<std::string>{"existing.bmp"});
}

}  // namespace
}  // namespace greylab
