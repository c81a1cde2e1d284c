#pragma once
// A file that replaces its target only once it is complete: the bytes go to a temporary
// file beside the target (`target.XXXXXX`), which commit() syncs to the device (see
// Durability) and renames over the target. Without a commit (a failure anywhere) the temporary file
// is removed and an existing target stays as it was. The windows' save and every greylab-batch
// output write through it.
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

class AtomicOutputFile {
  public:
    // Fails with PictureFormatError (Kind::CannotCreate) "Cannot create file <path>" for an
    // empty name, a folder, an existing file this user may not write, and wherever the
    // temporary file cannot be made (a missing or read-only folder).
    explicit AtomicOutputFile(const std::string& path,
                              Durability durability = Durability::SyncedBeforeRename);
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
    // and renames it over the target, or copies it to the stream.
    void commit();

    // Every failure to write, sync or rename is PictureFormatError (Kind::WriteError)
    // "Stream write error".

  private:
    void copyToStream();

    std::string temporaryPath_;
    std::string targetPath_;  // the file the name leads to, links followed
    int stream_ = -1;         // the stream written at commit, instead of a named target
    int fd_ = -1;
    bool committed_ = false;
    Durability durability_;
    std::uint64_t appendedAt_ = 0;
    GatheredWrites appended_;
};

}  // namespace greylab::formats
