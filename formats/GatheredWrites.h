#pragma once
// Writing a file in large pieces: small pieces are gathered up to kPieceBytes, larger ones
// written at once, and every write is carried through to its last byte. Failures are
// "Stream write error" (failStreamWrite). A temporary file (AtomicOutputFile) and standard
// output write through it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace greylab::formats {

// Pieces are gathered up to this size before they are written.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// All of `bytes` at the descriptor's position (a pipe is fine), again after a signal.
void writeAll(int fd, std::span<const std::uint8_t> bytes);
// All of `bytes` at `offset`, again after a signal.
void writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

class GatheredWrites {
  public:
    // `write` gets the pieces in order; it writes all of each or throws.
    explicit GatheredWrites(std::function<void(std::span<const std::uint8_t>)> write)
        : write_(std::move(write)) {}

    void append(const std::uint8_t* bytes, std::size_t size);
    // Writes what has been gathered.
    void flush();

  private:
    std::function<void(std::span<const std::uint8_t>)> write_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace greylab::formats
