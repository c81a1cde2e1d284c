/*
 * Serves bytes in order from memory, a stdio stream or a descriptor through one shared buffer. The
 * base class hands out the unread part, begin_ up to end_, and calls the source's fetch when it
 * runs short; a fetch of zero bytes means the input has ended. Sources that can tell their length
 * set it on construction, and remaining() subtracts what has been consumed.
 */
#include "formats/detail/ByteInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "formats/PictureFormatError.h"

namespace greylab::formats::detail {

std::size_t ByteInput::read(std::uint8_t* to, std::size_t n) {
    // Small reads (chunk headers, PNM header bytes) go through the buffer; large ones
    // (whole rows) straight to the caller's memory.
    if (end_ - begin_ < n && n < buffer_.size() / 2) refill(n);
    std::size_t done = std::min(n, end_ - begin_);
    std::memcpy(to, buffer_.data() + begin_, done);
    begin_ += done;
    // Bytes are still missing here only when the buffer has been drained, so fetching straight
    // into the caller's memory keeps their order. With 100 bytes buffered and n = 40000, which is
    // over half of 65536, 100 are copied and 39900 fetched directly.
    while (done < n) {
        const std::size_t got = fetch(to + done, n - done);
        if (got == 0) break;
        done += got;
    }
    consumed_ += done;
    return done;
}

int ByteInput::get() {
    if (begin_ == end_) refill(1);
    if (begin_ == end_) return -1;
    ++consumed_;
    return buffer_[begin_++];
}

std::optional<std::uint64_t> ByteInput::remaining() const {
    if (!length_) return std::nullopt;
    // Stops at zero since a file may grow after its length was taken; the unsigned subtraction
    // would otherwise wrap to a huge count.
    return *length_ > consumed_ ? *length_ - consumed_ : 0;
}

std::span<const std::uint8_t> ByteInput::peek(std::size_t n) {
    n = std::min(n, buffer_.size());
    if (end_ - begin_ < n) refill(n);
    // The span points into the buffer, so a later call that refills it overwrites these bytes.
    // consumed_ stays as it is, because the bytes are still to be read.
    return {buffer_.data() + begin_, std::min(n, end_ - begin_)};
}

// Moves the unread bytes to the front, then offers fetch all the free space but stops as soon as
// wanted bytes are there, so a slow pipe is not waited on for a full buffer. With 6 bytes left at
// 65530 and wanted = 8, they move to 0 and fetch may add up to 65530. wanted must not exceed the
// buffer's size.
void ByteInput::refill(std::size_t wanted) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted) {
        const std::size_t got = fetch(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) return;
        end_ += got;
    }
}

namespace {

// A regular file's size; nothing for a pipe, a terminal or a descriptor that cannot tell.
std::optional<std::uint64_t> regularFileSize(int fd) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return std::uint64_t(status.st_size);
}

class MemoryInput final : public ByteInput {
  public:
    explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
        setLength(bytes.size());
    }

  protected:
    std::size_t fetch(std::uint8_t* to, std::size_t n) override {
        const std::size_t done = std::min(n, bytes_.size());
        std::memcpy(to, bytes_.data(), done);
        bytes_ = bytes_.subspan(done);
        return done;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

[[noreturn]] void failRead(int error) {
    failPicture(PictureFormat::Unknown,
                std::string("cannot read the input: ") + std::strerror(error));
}

class FileInput final : public ByteInput {
  public:
    explicit FileInput(std::FILE* file) : file_(file) {
        // The stream's position, not the descriptor's: the stream may have read ahead.
        const long position = std::ftell(file);
        const auto size = regularFileSize(::fileno(file));
        if (size && position >= 0 && *size >= std::uint64_t(position))
            setLength(*size - std::uint64_t(position));
    }

  protected:
    std::size_t fetch(std::uint8_t* to, std::size_t n) override {
        const std::size_t got = std::fread(to, 1, n, file_);
        if (got == 0 && std::ferror(file_)) failRead(errno);
        return got;
    }

  private:
    std::FILE* file_;
};

class DescriptorInput final : public ByteInput {
  public:
    explicit DescriptorInput(int fd) : fd_(fd) {
        // Moving by zero only asks for the position. A pipe answers -1, which leaves the length
        // unknown; a 100-byte file standing at 30 has 70 bytes to give.
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        const auto size = regularFileSize(fd);
        if (size && position >= 0 && *size >= std::uint64_t(position))
            setLength(*size - std::uint64_t(position));
    }

  protected:
    std::size_t fetch(std::uint8_t* to, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(fd_, to, n);
            if (got >= 0) return std::size_t(got);
            // A signal that arrives before any byte was read is no failure, so the read is tried
            // again.
            if (errno != EINTR) failRead(errno);
        }
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<ByteInput> memoryInput(std::span<const std::uint8_t> bytes) {
    return std::make_unique<MemoryInput>(bytes);
}

std::unique_ptr<ByteInput> fileInput(std::FILE* file) { return std::make_unique<FileInput>(file); }

std::unique_ptr<ByteInput> descriptorInput(int fd) { return std::make_unique<DescriptorInput>(fd); }

}  // namespace greylab::formats::detail
