#include "batch/OutputFiles.h"

#include <unistd.h>

#include <QFileInfo>
#include <QString>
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

AtomicOutputFile::AtomicOutputFile(const std::string& path) : file_(QString::fromStdString(path)) {
    // QSaveFile would write beside a folder and only fail at the rename; say it early.
    if (path.empty() || QFileInfo(file_.fileName()).isDir() ||
        !file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError("Cannot create file " + path);
    pending_.reserve(kPieceBytes);
}

void AtomicOutputFile::append(const std::uint8_t* bytes, std::size_t size) {
    if (pending_.size() + size > kPieceBytes) flush();
    if (size >= kPieceBytes) {
        writeAt(appendedAt_, {bytes, size});
        appendedAt_ += size;
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + size);
}

void AtomicOutputFile::flush() {
    writeAt(appendedAt_, pending_);
    appendedAt_ += pending_.size();
    pending_.clear();
}

void AtomicOutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const int fd = file_.handle();
    while (!bytes.empty()) {
        const ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            failWrite();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(done));
        offset += static_cast<std::uint64_t>(done);
    }
}

void AtomicOutputFile::commit() {
    if (!pending_.empty()) flush();
    if (!file_.commit()) failWrite();
}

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
