// formats' file helpers, shared by the windows and greylab-batch: the extension test, files
// read whole, and the atomic write with the permissions it gives a new file and keeps on a
// replaced one (those of the Qt 6.4 QSaveFile it replaced: 0666 less the umask for a new
// file; a replaced file's rwx bits, with the owner's bits of what the saving user may do),
// both through a temporary file without a name and through the named one of file systems
// that cannot make such a file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/AtomicOutputFile.h"
#include "formats/FileBytes.h"
#include "formats/FileNames.h"
#include "formats/PictureFormatError.h"
#include "tests/unit/support/TempFolder.h"

namespace greylab::formats {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using Bytes = std::vector<std::uint8_t>;
using Kind = PictureFormatError::Kind;

// Every rule of the atomic write holds for both kinds of temporary file.
constexpr TemporaryFile kBothTemporaries[] = {TemporaryFile::UnnamedWherePossible,
                                              TemporaryFile::Named};

const char* nameOf(TemporaryFile temporary) {
    return temporary == TemporaryFile::Named ? "named temporary" : "unnamed temporary";
}

TEST(FileNames, TheExtensionIsTheLastPathElementsTextAfterItsLastDot) {
    struct Case {
        const char* path;
        const char* extension;
        bool bmp;
    };
    const Case cases[] = {
        {"lower.bmp", "bmp", true}, {"UPPER.BMP", "BMP", true},  {"mixed.bMp", "bMp", true},
        {"dir/.bmp", "bmp", true},  {"a.bmp.txt", "txt", false}, {"a.bmpx", "bmpx", false},
        {"a.bm", "bm", false},      {"noext", "", false},        {"folder.bmp/noext", "", false},
        {"trailing.", "", false},   {"folder.bmp/", "", false},  {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
        EXPECT_EQ(hasExtension(c.path, "bmp"), c.bmp) << c.path;
    }
}

class Files : public test::TempFolder {
  protected:
    static void writeFile(const std::string& path, const Bytes& bytes, mode_t mode) {
        test::writeFile(path, bytes);
        chmod(path.c_str(), mode);
    }
    static mode_t modeOf(const std::string& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Saves `bytes` through an AtomicOutputFile, as the windows and greylab-batch do.
    static void save(const std::string& path, const Bytes& bytes,
                     TemporaryFile temporary = TemporaryFile::UnnamedWherePossible) {
        AtomicOutputFile file(path, Durability::SyncedBeforeRename, temporary);
        file.append(bytes.data(), bytes.size());
        file.commit();
    }
};

// The kind and message of the failure `call` raises, "ok" without one.
std::string outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const PictureFormatError& e) {
        const char* kind = e.kind() == Kind::CannotOpen     ? "CannotOpen"
                           : e.kind() == Kind::CannotCreate ? "CannotCreate"
                           : e.kind() == Kind::WriteError   ? "WriteError"
                                                            : "other";
        return std::string(kind) + ": " + e.Message();
    }
}

TEST_F(Files, AWholeFileIsReadAsItIs) {
    const Bytes bytes = {1, 2, 3, 0, 255};
    writeFile(path("file"), bytes, 0644);
    const FileBytes read = readWholeFile(path("file"));
    EXPECT_EQ(Bytes(read.bytes().begin(), read.bytes().end()), bytes);
    writeFile(path("empty"), {}, 0644);
    EXPECT_EQ(readWholeFile(path("empty")).size, 0u);
    fs::create_directory(dir_ / "folder");
    for (const char* name : {"missing", "folder"})
        EXPECT_EQ(outcomeOf([&] { readWholeFile(path(name)); }),
                  "CannotOpen: Cannot open file " + path(name));
}

// Before the commit the file has no name at all where the file system allows (this test's
// /tmp does); a named temporary file is the only other entry.
TEST_F(Files, PiecesAreWrittenInOrderWhateverTheirSize) {
    for (const TemporaryFile temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        Bytes expected;
        {
            AtomicOutputFile file(path("out"), Durability::SyncedBeforeRename, temporary);
            for (const std::size_t size : {std::size_t{3}, std::size_t{1} << 20, std::size_t{7},
                                           (std::size_t{1} << 20) - 2, std::size_t{5}}) {
                Bytes piece(size);
                for (std::size_t i = 0; i < size; ++i)
                    piece[i] = static_cast<std::uint8_t>(expected.size() + i * 7);
                file.append(piece.data(), piece.size());
                expected.insert(expected.end(), piece.begin(), piece.end());
            }
            const std::vector<std::string> before = entries();
            if (temporary == TemporaryFile::Named) {
                ASSERT_EQ(before.size(), 1u) << "only the temporary file exists before the commit";
                EXPECT_TRUE(before[0].starts_with("out.")) << before[0];
            } else {
                EXPECT_TRUE(before.empty()) << "the temporary file has no name: " << before[0];
            }
            file.commit();
        }
        EXPECT_EQ(readFile(path("out")), expected);
        EXPECT_EQ(entries(), std::vector<std::string>{"out"});
        fs::remove(path("out"));
    }
}

TEST_F(Files, WithoutACommitTheTargetStaysAsItWasAndNothingIsLeft) {
    for (const TemporaryFile temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        writeFile(path("out"), {9, 9, 9}, 0640);
        for (const char* name : {"out", "new"}) {
            AtomicOutputFile file(path(name), Durability::SyncedBeforeRename, temporary);
            const Bytes bytes(5000, 1);
            file.append(bytes.data(), bytes.size());
            file.writeAt(10, bytes);
        }
        EXPECT_EQ(readFile(path("out")), (Bytes{9, 9, 9}));
        EXPECT_EQ(modeOf(path("out")), 0640u);
        EXPECT_EQ(entries(), std::vector<std::string>{"out"});
    }
}

// A target made by someone else after the file was begun is replaced all the same, as a
// rename replaces whatever it finds, and the name the file took on the way is gone.
TEST_F(Files, ATargetThatAppearsBeforeTheCommitIsReplaced) {
    for (const TemporaryFile temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        AtomicOutputFile file(path("late"), Durability::SyncedBeforeRename, temporary);
        const Bytes bytes = {7, 8, 9};
        file.append(bytes.data(), bytes.size());
        writeFile(path("late"), {1}, 0644);
        file.commit();
        EXPECT_EQ(readFile(path("late")), bytes);
        EXPECT_EQ(entries(), std::vector<std::string>{"late"});
        fs::remove(path("late"));
    }
}

TEST_F(Files, ANewFileGets0666LessTheUmask) {
    for (const TemporaryFile temporary : kBothTemporaries) {
        for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
            const mode_t before = umask(mask);
            const std::string target = path("new-" + std::to_string(mask));
            save(target, {1}, temporary);
            umask(before);
            EXPECT_EQ(modeOf(target), 0666u & ~mask)
                << nameOf(temporary) << ", umask " << std::oct << mask;
            fs::remove(target);
        }
    }
}

TEST_F(Files, AReplacedFileKeepsItsPermissionBits) {
    // What the saving user may do with the old file joins the owner's bits; for the owner
    // (and root) reading and writing are already there. Set-id and sticky bits are dropped.
    struct Case {
        mode_t before;
        mode_t after;
    };
    const bool root = geteuid() == 0;
    const Case cases[] = {{0640, 0640},
                          {0755, 0755},
                          {0604, 0604},
                          {04775, 0775},
                          {01644, 0644},
                          // root may write a read-only file, and then gains the owner's bit
                          {root ? mode_t{0444} : mode_t{0644}, 0644}};
    const mode_t before = umask(077);  // not applied to a replaced file
    for (const TemporaryFile temporary : kBothTemporaries) {
        for (const Case& c : cases) {
            const std::string target = path("old");
            writeFile(target, {1, 2, 3}, c.before);
            save(target, {4, 5}, temporary);
            EXPECT_EQ(readFile(target), (Bytes{4, 5}));
            EXPECT_EQ(modeOf(target), c.after)
                << nameOf(temporary) << ", before " << std::oct << c.before;
            EXPECT_EQ(entries(), std::vector<std::string>{"old"});
            fs::remove(target);
        }
    }
    umask(before);
}

TEST_F(Files, AReadOnlyFileIsRefusedToThoseWhoMayNotWriteIt) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    writeFile(path("locked"), {1}, 0444);
    EXPECT_EQ(outcomeOf([&] { save(path("locked"), {2}); }),
              "CannotCreate: Cannot create file " + path("locked"));
    EXPECT_EQ(readFile(path("locked")), Bytes{1});
}

// The file a link names is replaced, keeping its permissions; the link stays a link, and a
// link to no file yet makes that file.
TEST_F(Files, SymbolicLinksAreFollowedToTheFileTheyName) {
    for (const TemporaryFile temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        fs::create_directory(dir_ / "real");
        writeFile(path("real/target"), {1}, 0600);
        fs::create_symlink("real/target", dir_ / "link");
        fs::create_symlink("link", dir_ / "link-to-link");
        save(path("link-to-link"), {2, 3}, temporary);
        EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
        EXPECT_TRUE(fs::is_symlink(dir_ / "link-to-link"));
        EXPECT_EQ(readFile(path("real/target")), (Bytes{2, 3}));
        EXPECT_EQ(modeOf(path("real/target")), 0600u);
        EXPECT_EQ(entries(), (std::vector<std::string>{"link", "link-to-link", "real"}));

        fs::create_symlink("real/absent", dir_ / "dangling");
        save(path("dangling"), {4}, temporary);
        EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
        EXPECT_EQ(readFile(path("real/absent")), Bytes{4});
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()),
                  2);
        for (const char* name : {"real", "link", "link-to-link", "dangling"})
            fs::remove_all(dir_ / name);
    }
}

TEST_F(Files, WhereNoFileCanBeMadeNothingIsMade) {
    fs::create_directory(dir_ / "folder");
    for (const TemporaryFile temporary : kBothTemporaries)
        for (const std::string& target : {path("folder"), path("absent/file"), std::string(),
                                          std::string("/proc/greylab-file")})
            EXPECT_EQ(outcomeOf([&] { save(target, {1}, temporary); }),
                      "CannotCreate: Cannot create file " + target)
                << nameOf(temporary);
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// Temporary files without a name go to this test's folder while it runs.
class UnnamedFiles : public Files {
  protected:
    void SetUp() override {
        Files::SetUp();
        const char* previous = std::getenv("TMPDIR");
        if (previous != nullptr) previous_ = previous;
        setenv("TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previous_.c_str(), 1);
        Files::TearDown();
    }
    // Every byte of `fd` from its start.
    static Bytes contentsOf(int fd) {
        struct stat info {};
        EXPECT_EQ(fstat(fd, &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        Bytes bytes(static_cast<std::size_t>(info.st_size));
        EXPECT_EQ(readInto(fd, bytes.data(), bytes.size(), 0), bytes.size());
        return bytes;
    }

  private:
    std::string previous_;
};

Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    return bytes;
}

TEST_F(UnnamedFiles, AStreamGetsTheBytesOnlyAtTheCommitAndNothingWithout) {
    const Bytes bytes = patterned((std::size_t{5} << 20) / 2);  // more than a copy's piece
    for (const bool commit : {true, false}) {
        const FileDescriptor stream(
            ::open(path("stream").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        {
            AtomicOutputFile file(AtomicOutputFile::Stream{stream.get()});
            file.writeAt(0, std::span<const std::uint8_t>(bytes).first(100));
            file.writeAt(100, std::span<const std::uint8_t>(bytes).subspan(100));
            EXPECT_TRUE(readFile(path("stream")).empty());
            if (commit) file.commit();
        }
        EXPECT_EQ(readFile(path("stream")), commit ? bytes : Bytes{}) << commit;
        EXPECT_EQ(entries(), std::vector<std::string>{"stream"}) << "the waiting file had no name";
    }
}

TEST_F(UnnamedFiles, InputIsAFileReadFromItsStartWhereverItComesFrom) {
    const Bytes bytes = patterned(40000);  // fits a pipe's buffer: written before it is read
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    const FileDescriptor readEnd(ends[0]);
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(ends[1]);
    EXPECT_EQ(contentsOf(asRegularFile(readEnd.get()).get()), bytes) << "from a pipe";
    EXPECT_TRUE(entries().empty()) << "the copy had no name";

    writeFile(path("file"), bytes, 0644);
    const FileDescriptor file(::open(path("file").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(contentsOf(asRegularFile(file.get()).get()), bytes) << "a file at its start";
    ASSERT_EQ(lseek(file.get(), 1000, SEEK_SET), 1000);
    EXPECT_EQ(contentsOf(asRegularFile(file.get()).get()), Bytes(bytes.begin() + 1000, bytes.end()))
        << "a file read part way: the rest of it";
    EXPECT_EQ(entries(), std::vector<std::string>{"file"});
}

}  // namespace
}  // namespace greylab::formats
