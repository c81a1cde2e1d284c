#include "batch/InputBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "batch/FileDescriptor.h"
#include "platform/graphics/Exceptions.h"

namespace greylab::batch {

namespace {

LargeBuffer bufferOf(std::size_t bytes) {
    try {
        return LargeBuffer(bytes, LargeBuffer::Contents::Unspecified);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

// Reads until the buffer is full or the input ends; the count of bytes read.
std::size_t readInto(int fd, std::uint8_t* to, std::size_t room) {
    std::size_t done = 0;
    while (done < room) {
        const ssize_t got = ::read(fd, to + done, room - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError("Stream read error");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

InputBytes readInputFile(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError("Cannot open file " + path);
    InputBytes input;
    input.buffer = bufferOf(static_cast<std::size_t>(info.st_size));
    // A file that shrinks meanwhile is decoded as far as it goes.
    input.size = readInto(file.get(), input.buffer.data(), input.buffer.size());
    return input;
}

InputBytes readFromStart(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw EReadError("Stream read error");
    InputBytes input;
    input.buffer = bufferOf(static_cast<std::size_t>(info.st_size));
    while (input.size < input.buffer.size()) {
        const ssize_t got =
            ::pread(fd, input.buffer.data() + input.size, input.buffer.size() - input.size,
                    static_cast<off_t>(input.size));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError("Stream read error");
        }
        if (got == 0) break;  // shortened meanwhile: decoded as far as it goes
        input.size += static_cast<std::size_t>(got);
    }
    return input;
}

InputBytes readStandardInput() {
    InputBytes input;
    input.buffer = bufferOf(std::size_t{1} << 20);
    for (;;) {
        input.size += readInto(STDIN_FILENO, input.buffer.data() + input.size,
                               input.buffer.size() - input.size);
        if (input.size < input.buffer.size()) return input;
        // Full: the input may go on. Twice the room, the bytes so far carried over.
        LargeBuffer larger = bufferOf(2 * input.buffer.size());
        std::memcpy(larger.data(), input.buffer.data(), input.size);
        input.buffer = std::move(larger);
    }
}

}  // namespace greylab::batch
