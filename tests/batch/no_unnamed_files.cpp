// Loaded into greylab-batch with LD_PRELOAD, makes it run as on a file system that cannot
// make a file without a name: every open(2) with O_TMPFILE fails with EOPNOTSUPP, and so
// the named temporary files of such file systems are what the tests see.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int openUnlessUnnamed(const char* function, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): what dlsym gives
    const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, function));
    return next(path, flags, mode);
}

// The mode is there only for a file that may be created.
mode_t modeOf(int flags, va_list arguments) {
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
    return static_cast<mode_t>(va_arg(arguments, int));
}

}  // namespace

// NOLINTBEGIN(cert-dcl50-cpp, cppcoreguidelines-pro-type-vararg): the C library's own forms
extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openUnlessUnnamed("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openUnlessUnnamed("open64", path, flags, mode);
}
// NOLINTEND(cert-dcl50-cpp, cppcoreguidelines-pro-type-vararg)
