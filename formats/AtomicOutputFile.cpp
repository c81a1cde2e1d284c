#include "formats/AtomicOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/SpillFile.h"

namespace greylab::formats {

namespace {

using Kind = PictureFormatError::Kind;

// The file a name leads to through symbolic links, which is what gets replaced. A chain
// too long to be real (a loop) leaves the name itself.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 127; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0) return current;
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the link's own folder.
        const std::size_t slash = current.find_last_of('/');
        if (target.front() != '/' && slash != std::string::npos)
            target.insert(0, current, 0, slash + 1);
        current = target;
    }
    return path;
}

// What a replaced file keeps: its permission bits, and the owner's bits of whatever this
// user may do with it (so a file another user owns stays usable by the one who saved it).
mode_t keptPermissions(const std::string& path, mode_t mode) {
    mode_t kept = mode & 0777;
    if (::access(path.c_str(), R_OK) == 0) kept |= S_IRUSR;
    if (::access(path.c_str(), W_OK) == 0) kept |= S_IWUSR;
    if (::access(path.c_str(), X_OK) == 0) kept |= S_IXUSR;
    return kept;
}

// A new file beside `target` under a name no other file has; -1 when none can be made.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.';
        for (int i = 0; i < 6; ++i) name += kLetters[arc4random_uniform(sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, Durability durability)
    : durability_(durability), appended_([this](std::span<const std::uint8_t> bytes) {
          writeAllAt(fd_, appendedAt_, bytes);
          appendedAt_ += bytes.size();
      }) {
    const auto refuse = [&path] {
        throw PictureFormatError("Cannot create file " + path, Kind::CannotCreate);
    };
    if (path.empty()) refuse();
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // A folder would only fail at the rename; say it at once.
    if (exists && (S_ISDIR(existing.st_mode) || ::access(path.c_str(), W_OK) != 0)) refuse();
    targetPath_ = followLinks(path);
    // The temporary file of a replacement is private until it has the old file's bits.
    fd_ = createTemporary(targetPath_, exists ? 0600 : 0666, temporaryPath_);
    if (fd_ < 0) refuse();
    if (exists) {
        // Best effort, as a copy's permissions are: the bytes matter more than the bits.
        const int ignored = ::fchmod(fd_, keptPermissions(targetPath_, existing.st_mode));
        (void)ignored;
    }
}

AtomicOutputFile::AtomicOutputFile(Stream stream)
    : stream_(stream.fd),
      durability_(Durability::SyncedByCaller),
      appended_([this](std::span<const std::uint8_t> bytes) {
          writeAllAt(fd_, appendedAt_, bytes);
          appendedAt_ += bytes.size();
      }) {
    fd_ = detail::createUnnamedFile();
    if (fd_ < 0) failStreamWrite();
}

AtomicOutputFile::~AtomicOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void AtomicOutputFile::append(const std::uint8_t* bytes, std::size_t size) {
    appended_.append(bytes, size);
}

void AtomicOutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    writeAllAt(fd_, offset, bytes);
}

void AtomicOutputFile::commit() {
    appended_.flush();
    if (stream_ >= 0) {
        copyToStream();
        committed_ = true;
        return;
    }
    // A file system that cannot sync (EINVAL) has nothing to sync to.
    if (durability_ == Durability::SyncedBeforeRename && ::fdatasync(fd_) != 0 && errno != EINVAL)
        failStreamWrite();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failStreamWrite();
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) failStreamWrite();
    committed_ = true;
}

// The temporary file from its start, a megabyte at a time.
void AtomicOutputFile::copyToStream() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) failStreamWrite();
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    for (std::uint64_t at = 0; at < size;) {
        const ssize_t got = ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) failStreamWrite();
        writeAll(stream_, std::span<const std::uint8_t>(piece.data(), std::size_t(got)));
        at += static_cast<std::uint64_t>(got);
    }
}

}  // namespace greylab::formats
