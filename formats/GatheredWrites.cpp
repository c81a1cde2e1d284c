/*
 * Joins small appends into large writes and carries partial system writes to the end. Appended
 * bytes wait in one buffer until the next piece would overfill it, so the user must call flush
 * after the last append or the tail is never written.
 */
#include "formats/GatheredWrites.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "formats/PictureFormatError.h"

namespace greylab::formats {

void writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) continue;
            failStreamWrite();
        }
        // The system may take fewer bytes than asked; the rest goes round again.
        bytes = bytes.subspan(static_cast<std::size_t>(done));
    }
}

void writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            failStreamWrite();
        const ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            failStreamWrite();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(done));
        offset += static_cast<std::uint64_t>(done);
    }
}

void GatheredWrites::append(const std::uint8_t* bytes, std::size_t size) {
    // Flushing comes first even for a large piece, which keeps the bytes in order. With 600 KiB
    // waiting, another 600 KiB exceeds 1 MiB: the first are written, the second gathered.
    if (pending_.size() + size > kPieceBytes) flush();
    if (size >= kPieceBytes) {
        write_({bytes, size});
        return;
    }
    if (pending_.capacity() == 0) pending_.reserve(kPieceBytes);
    pending_.insert(pending_.end(), bytes, bytes + size);
}

void GatheredWrites::flush() {
    if (pending_.empty()) return;
    write_(pending_);
    pending_.clear();
}

}  // namespace greylab::formats
