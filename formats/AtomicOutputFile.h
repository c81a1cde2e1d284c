#pragma once
// A file that replaces its target only once it is complete. The bytes go to a file without
// a name in the target's folder (open(2) with O_TMPFILE), which commit() syncs to the
// device (see Durability) and links under the target's name, or, when a target exists,
// under a name beside it that is then renamed over the target. Without a commit (a failure
// anywhere) the file vanishes with its descriptor, so that a process killed while it
// writes leaves nothing behind either, and an existing target stays as it was. Where the
// file system cannot make a file without a name, the bytes go to a named temporary file
// beside the target (`target.XXXXXX`), removed without a commit and by a stop on SIGTERM,
// SIGINT or SIGHUP (StopOnSignals.h); only SIGKILL can leave that one behind. The windows'
// save, every greylab-batch output and the Python module's writes go through it.
//
// A symbolic link is followed to the file it names, which is replaced; the link stays. A new
// file gets 0666 less the umask; a replaced one keeps its permission bits (not the set-id
// and sticky bits), with the owner's read, write and execute bits added wherever this user
// holds them on the old file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/GatheredWrites.h"

namespace greylab::formats {

// When the bytes reach the device. The windows' save and a Python call sync each file
// before its rename, so that it is on the device when the call returns; greylab-batch leaves
// that to one sync of each file system at the end of its run, so that no file waits for the
// device while the next one could be worked on.
enum class Durability {
    SyncedBeforeRename,
    SyncedByCaller,
};

// Where the bytes wait until the commit. Named is what a file system that cannot make a file
// without a name gets; the tests choose it to try that way on any file system.
enum class TemporaryFile {
    UnnamedWherePossible,
    Named,
};

class AtomicOutputFile {
  public:
    // Fails with PictureFormatError (Kind::CannotCreate) "Cannot create file <path>" for an
    // empty name, a folder, an existing file this user may not write, and wherever the
    // temporary file cannot be made (a missing or read-only folder).
    explicit AtomicOutputFile(const std::string& path,
                              Durability durability = Durability::SyncedBeforeRename,
                              TemporaryFile temporary = TemporaryFile::UnnamedWherePossible);
    // The same for an open stream (standard output, a pipe): the bytes wait in a temporary
    // file without a name ($TMPDIR, else /tmp), not in memory, and commit() copies them to
    // the stream, which is not closed. Without a commit the stream gets nothing. "Stream
    // write error" when no temporary file can be made.
    struct Stream {
        int fd;
    };
    explicit AtomicOutputFile(Stream stream);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Bytes in order: small pieces are collected into large writes, large ones written at
    // once. Not to be mixed with writeAt.
    void append(const std::uint8_t* bytes, std::size_t size);
    // Bytes at an offset, written at once.
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Writes what is collected, syncs the file to the device (Durability::SyncedBeforeRename)
    // and puts it in place under the target's name, or copies it to the stream.
    void commit();

    // Every failure to write, sync or rename is PictureFormatError (Kind::WriteError)
    // "Stream write error".

  private:
    void placeUnnamed();
    void placeNamed();
    void copyToStream();

    std::string givenPath_;      // the name as given, which the placing is reported under
    std::string temporaryPath_;  // the named temporary file; empty for one without a name
    std::string targetPath_;     // the file the name leads to, links followed
    int stream_ = -1;            // the stream written at commit, instead of a named target
    int fd_ = -1;
    bool committed_ = false;
    Durability durability_;
    std::uint64_t appendedAt_ = 0;
    GatheredWrites appended_;
};

}  // namespace greylab::formats
