#include "formats/AtomicOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "formats/OutputPlacing.h"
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

// A name beside `target` that no file had a moment ago.
std::string nameBeside(const std::string& target) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target + '.';
    for (int i = 0; i < 6; ++i) name += kLetters[arc4random_uniform(sizeof kLetters - 1)];
    return name;
}

constexpr int kNameAttempts = 100;

// A new file beside `target` under a name no other file has; -1 when none can be made.
int createNamed(const std::string& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = nameBeside(target);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A file without a name in the folder `target` would be in; -1 where the file system cannot
// make one (EOPNOTSUPP, EISDIR on an old kernel, ...) or where /proc, through which it is
// linked without any privilege, is missing.
int createUnnamed(const std::string& target, mode_t mode) {
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// Gives the file without a name open at `fd` the name `name`; false (errno set) when it
// cannot, EEXIST when the name is taken.
bool linkUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, Durability durability,
                                   TemporaryFile temporary)
    : givenPath_(path),
      durability_(durability),
      appended_([this](std::span<const std::uint8_t> bytes) {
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
    const mode_t mode = exists ? 0600 : 0666;
    if (temporary == TemporaryFile::UnnamedWherePossible) fd_ = createUnnamed(targetPath_, mode);
    if (fd_ < 0) {
        // Made and listed under the hold, so that a stop either comes before it or finds it.
        const PlacingHold hold = holdOutputPlacing();
        fd_ = createNamed(targetPath_, mode, temporaryPath_);
        if (fd_ < 0) {
            temporaryPath_.clear();
            refuse();
        }
        listNamedTemporary(hold, temporaryPath_);
    }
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
    // A file without a name vanishes with its descriptor.
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporaryPath_.empty()) {
        const PlacingHold hold = holdOutputPlacing();
        ::unlink(temporaryPath_.c_str());
        unlistNamedTemporary(hold, temporaryPath_);
    }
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
    if (temporaryPath_.empty())
        placeUnnamed();
    else
        placeNamed();
    committed_ = true;
}

// The file is linked while its descriptor is open, which is how a file without a name gets
// one; the descriptor is closed once it has.
void AtomicOutputFile::placeUnnamed() {
    {
        const PlacingHold hold = holdOutputPlacing();
        // With no target yet, the complete file takes its name at once.
        if (!linkUnnamed(fd_, targetPath_)) {
            if (errno != EEXIST) failStreamWrite();
            // A target exists: the file gets a name beside it, then takes the target's
            // place in one rename. No stop comes between the two, as the hold is kept.
            std::string beside;
            for (int attempt = 0;; ++attempt) {
                beside = nameBeside(targetPath_);
                if (linkUnnamed(fd_, beside)) break;
                if (errno != EEXIST || attempt + 1 == kNameAttempts) failStreamWrite();
            }
            if (::rename(beside.c_str(), targetPath_.c_str()) != 0) {
                ::unlink(beside.c_str());
                failStreamWrite();
            }
        }
        reportOutputPlaced(hold, givenPath_);
    }
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);  // the bytes are written and named: nothing is left to fail
}

void AtomicOutputFile::placeNamed() {
    const int fd = fd_;
    fd_ = -1;
    // Some file systems (NFS) report a failed write only when the file is closed.
    if (::close(fd) != 0) failStreamWrite();
    const PlacingHold hold = holdOutputPlacing();
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) failStreamWrite();
    unlistNamedTemporary(hold, temporaryPath_);
    reportOutputPlaced(hold, givenPath_);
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
