#include "batch/OutputFiles.h"

#include <unistd.h>

#include <cerrno>

#include "platform/graphics/Exceptions.h"

namespace greylab::batch {

namespace {

// Pieces are gathered up to this size before they are written.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

[[noreturn]] void failWrite() { throw EWriteError("Stream write error"); }

void writeFully(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            failWrite();
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

}  // namespace

void StandardOutput::append(const std::uint8_t* bytes, std::size_t size) {
    if (pending_.size() + size > kPieceBytes) finish();
    if (size >= kPieceBytes) {
        writeFully(STDOUT_FILENO, bytes, size);
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + size);
}

void StandardOutput::finish() {
    writeFully(STDOUT_FILENO, pending_.data(), pending_.size());
    pending_.clear();
}

}  // namespace greylab::batch
