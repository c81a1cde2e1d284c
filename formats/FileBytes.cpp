/*
 * Brings input into memory whole, or turns a descriptor into a regular file positioned for reading
 * by offset. The whole-input readers get a buffer from bufferOf and fill it through readInto; the
 * result's `size`, not the buffer's, tells how many bytes are valid. Read and allocation failures
 * surface as PictureFormatError.
 */
#include "formats/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "formats/FileDescriptor.h"
#include "formats/PictureFormatError.h"
#include "formats/detail/SpillFile.h"

namespace greylab::formats {

namespace {

using Kind = PictureFormatError::Kind;

[[noreturn]] void failRead() { failStreamRead(); }

LargeBuffer bufferOf(std::size_t bytes, BlockPool* blocks = nullptr) {
    try {
        return LargeBuffer(bytes, LargeBuffer::Contents::Unspecified, blocks);
    } catch (const std::bad_alloc&) {
        throw PictureFormatError("Out of memory", Kind::OutOfMemory);
    }
}

}  // namespace

// A negative `at` reads from the descriptor's current position and advances it; any other value
// leaves that position alone. A count below `room` means the input has ended, which readToEnd and
// asRegularFile rely on to stop.
std::size_t readInto(int fd, std::uint8_t* to, std::size_t room, off_t at) {
    std::size_t done = 0;
    while (done < room) {
        const ssize_t got =
            at < 0 ? ::read(fd, to + done, room - done)
                   : ::pread(fd, to + done, room - done, at + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            failRead();
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileBytes readWholeFile(const std::string& path, BlockPool* blocks) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // Only a regular file's st_size can size the buffer; a folder also opens for reading and is
    // refused here.
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw PictureFormatError("Cannot open file " + path, Kind::CannotOpen);
    FileBytes input;
    input.buffer = bufferOf(static_cast<std::size_t>(info.st_size), blocks);
    // One read normally fills the buffer; the loop covers short reads.
    input.size = readInto(file.get(), input.buffer.data(), input.buffer.size());
    return input;
}

FileBytes readFromStart(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) failRead();
    FileBytes input;
    input.buffer = bufferOf(static_cast<std::size_t>(info.st_size));
    // Reading at offset 0 gives the whole file wherever the descriptor stands, but needs one that
    // can seek.
    input.size = readInto(fd, input.buffer.data(), input.buffer.size(), 0);
    return input;
}

FileBytes readToEnd(int fd) {
    FileBytes input;
    input.buffer = bufferOf(std::size_t{1} << 20);
    for (;;) {
        input.size +=
            readInto(fd, input.buffer.data() + input.size, input.buffer.size() - input.size);
        // An input of exactly 1 MiB fills the first buffer, so it is doubled once and the next
        // read, of 0 bytes, ends the loop.
        if (input.size < input.buffer.size()) return input;
        // Full: the input may go on. Twice the room, the bytes so far carried over.
        LargeBuffer larger = bufferOf(2 * input.buffer.size());
        std::memcpy(larger.data(), input.buffer.data(), input.size);
        input.buffer = std::move(larger);
    }
}

FileDescriptor asRegularFile(int fd) {
    struct stat info {};
    // A file already read part-way is copied from its current position instead, since reads by
    // offset would bring back the consumed bytes. The duplicate can be closed without closing the
    // caller's descriptor.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0)
        return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    FileDescriptor copy(detail::createUnnamedFile());
    // No exception here: the caller has to check valid().
    if (!copy.valid()) return copy;
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    std::uint64_t at = 0;
    for (;;) {
        const std::size_t got = readInto(fd, piece.data(), piece.size());
        for (std::size_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(copy.get(), piece.data() + done, got - done,
                                         static_cast<off_t>(at + done));
            if (put < 0 && errno == EINTR) continue;
            // A write of 0 bytes sets no errno, so ENOSPC supplies the message.
            if (put <= 0)
                throw PictureFormatError(
                    std::string("Cannot copy the input to a temporary file: ") +
                        std::strerror(put < 0 ? errno : ENOSPC),
                    Kind::ReadError);
            done += static_cast<std::size_t>(put);
        }
        at += got;
        if (got < piece.size()) return copy;
    }
}

}  // namespace greylab::formats
