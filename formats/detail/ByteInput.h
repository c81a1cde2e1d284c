#pragma once
// A forward-only byte source over memory, a FILE* or a file descriptor, buffered so that
// header parsers can take one byte at a time and row readers whole rows, and so that the
// first bytes can be looked at to tell the format before a decoder takes over.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace greylab::formats::detail {

class ByteInput {
  public:
    virtual ~ByteInput() = default;
    // Copies up to n bytes; fewer only at the end of the input.
    std::size_t read(std::uint8_t* to, std::size_t n);
    // The next byte, or -1 at the end.
    int get();
    // Up to n of the next bytes without consuming them (n at most the buffer's size).
    std::span<const std::uint8_t> peek(std::size_t n);
    // The bytes not yet consumed, when the input's length is known (memory, a regular
    // file): what a decoder checks a file's declared sizes against before allocating.
    std::optional<std::uint64_t> remaining() const;

  protected:
    // Called by an input that knows how many bytes it holds from where it starts.
    void setLength(std::uint64_t length) { length_ = length; }
    // Fetches at least one byte unless the input has ended; throws PictureFormatError on a
    // read error.
    virtual std::size_t fetch(std::uint8_t* to, std::size_t n) = 0;

  private:
    void refill(std::size_t wanted);
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(std::size_t{1} << 16);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::optional<std::uint64_t> length_;
    std::uint64_t consumed_ = 0;
};

// The bytes must outlive the input.
std::unique_ptr<ByteInput> memoryInput(std::span<const std::uint8_t> bytes);
// Neither is closed at the end; reading starts where the stream or descriptor stands.
std::unique_ptr<ByteInput> fileInput(std::FILE* file);
std::unique_ptr<ByteInput> descriptorInput(int fd);

}  // namespace greylab::formats::detail
