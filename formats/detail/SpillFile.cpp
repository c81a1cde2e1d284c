/*
 * Keeps bytes in an unnamed temporary file and reads them back by offset. The constructor makes
 * the file through createUnnamedFile, and write and read then use positioned calls, so blocks may
 * be written and fetched in any order without a shared file position. System errors end in
 * failSpill, which throws for the picture format given at construction.
 */
#include "formats/detail/SpillFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"

namespace greylab::formats::detail {
namespace {

std::string folder() {
    const char* chosen = std::getenv("TMPDIR");
    return chosen != nullptr && *chosen != '\0' ? chosen : "/tmp";
}

[[noreturn]] void failSpill(PictureFormat format, const char* what, int error) {
    failPicture(format, std::string("cannot ") + what +
                            " the temporary file of its rows: " + std::strerror(error));
}

}  // namespace

// O_TMPFILE makes a file that never has a name; where the file system cannot, a named one
// is removed at once.
int createUnnamedFile() {
    const std::string where = folder();
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // These three errors are how a file system or kernel without O_TMPFILE answers; any other,
    // such as a refused permission, is returned at once with errno intact.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT)) return fd;
    std::string pattern = where + "/greylab-spill-XXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.data());
    return named;
}

SpillFile::SpillFile(PictureFormat format) : format_(format), file_(createUnnamedFile()) {
    if (!file_.valid()) failSpill(format_, "create", errno);
}

void SpillFile::write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        // A call may store less than asked: if 6 of 10 bytes go out, the loop resumes 6 further on
        // with 4 left.
        const ssize_t done = ::pwrite(file_.get(), bytes, size, off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) failSpill(format_, "write", done < 0 ? errno : ENOSPC);
        bytes += done;
        size -= std::size_t(done);
        offset += std::uint64_t(done);
    }
}

void SpillFile::read(std::uint64_t offset, std::uint8_t* to, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::pread(file_.get(), to, size, off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended before size bytes were found; errno is not set then,
        // so EIO stands in.
        if (done <= 0) failSpill(format_, "read", done < 0 ? errno : EIO);
        to += done;
        size -= std::size_t(done);
        offset += std::uint64_t(done);
    }
}

}  // namespace greylab::formats::detail
