#include "batch/OutputSync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "formats/FileDescriptor.h"

namespace greylab::batch {

namespace {

// The folder a result's name puts it in.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> syncOutputFileSystems(const std::vector<OutputTarget>& outputs) {
    std::set<std::string> folders;
    for (const OutputTarget& output : outputs) {
        if (output.toStandardOutput()) continue;
        // A link is replaced where it leads, which may be another file system.
        char* const resolved = ::realpath(output.path.c_str(), nullptr);
        folders.insert(folderOf(resolved != nullptr ? std::string(resolved) : output.path));
        std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
    }
    std::set<dev_t> synced;
    for (const std::string& folder : folders) {
        const formats::FileDescriptor fd(
            ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // A folder that is gone holds no result of this run to sync.
        if (!fd.valid()) continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !synced.insert(info.st_dev).second) continue;
        if (::syncfs(fd.get()) != 0)
            return "cannot sync the results in " + folder +
                   " to the device: " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace greylab::batch
