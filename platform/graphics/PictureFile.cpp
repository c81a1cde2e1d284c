// loadPictureFile and saveBitmapFile, declared in TPicture.h: the picture layer's files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "pixels/LargeBuffer.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/Exceptions.h"
#include "platform/graphics/TPicture.h"

namespace greylab {

namespace {

// The text after the last dot of the last path element, or nothing without a dot.
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::string lowered = [&] {
        std::string s = a;
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    }();
    return lowered == b;
}

// Closes the descriptor on every way out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

  private:
    int fd_;
};

// The whole file in one buffer. Only regular files are pictures: a directory or a device
// cannot be opened as one.
struct FileBytes {
    LargeBuffer buffer;  // only the first `size` bytes are read and used
    std::size_t size = 0;
};

FileBytes readWholeFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EFOpenError("Cannot open file " + path);
    FileBytes bytes;
    try {
        bytes.buffer =
            LargeBuffer(static_cast<std::size_t>(info.st_size), LargeBuffer::Contents::Unspecified);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    // One read normally fills the buffer; the loop covers short reads and a file that
    // shrinks meanwhile (it is then decoded as far as it goes).
    while (bytes.size < bytes.buffer.size()) {
        const ssize_t got =
            ::read(file.get(), bytes.buffer.data() + bytes.size, bytes.buffer.size() - bytes.size);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError("Stream read error");
        }
        if (got == 0) break;
        bytes.size += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

TBitmap loadPictureFile(const std::string& path) {
    const std::string extension = extensionOf(path);
    if (!equalsIgnoringCase(extension, "bmp"))
        throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    const FileBytes bytes = readWholeFile(path);
    return decodeBmp(std::span<const std::uint8_t>(bytes.buffer.data(), bytes.size));
}

void saveBitmapFile(const TBitmap& bitmap, const std::string& path) {
    const QString name = QString::fromStdString(path);
    // QSaveFile would write beside a directory and only fail at the rename; say it early.
    if (path.empty() || QFileInfo(name).isDir()) throw EFCreateError("Cannot create file " + path);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) throw EFCreateError("Cannot create file " + path);

    // Large blocks keep the number of system calls small without a second copy of a big
    // picture in memory. If anything fails, the QSaveFile goes out of scope uncommitted and
    // removes its temporary file: the target stays as it was.
    constexpr std::size_t kBlock = std::size_t{8} << 20;
    encodeBmpBlocks(bitmap, kBlock, [&](std::span<const std::uint8_t> piece) {
        const auto length = static_cast<qint64>(piece.size());
        if (file.write(reinterpret_cast<const char*>(piece.data()), length) != length)
            throw EWriteError("Stream write error");
    });
    if (!file.commit()) throw EWriteError("Stream write error");
}

}  // namespace greylab
