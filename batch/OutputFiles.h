#pragma once
// Where results are written: a file replaced only once it is complete, or standard output.

#include <QSaveFile>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace greylab::batch {

// The bytes go to a temporary file beside `path` that replaces it on commit(), synced to
// the device first; without a commit (a failure anywhere) the temporary file is removed
// and an existing `path` stays as it was. Fails as the windows' save does: "Cannot create
// file %s", "Stream write error".
class AtomicOutputFile {
  public:
    explicit AtomicOutputFile(const std::string& path);
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Bytes in order, collected into large writes. Not to be mixed with writeAt.
    void append(const std::uint8_t* bytes, std::size_t size);
    // Bytes at an offset, written at once.
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void commit();

  private:
    void flush();

    QSaveFile file_;
    std::vector<std::uint8_t> pending_;
    std::uint64_t appendedAt_ = 0;
};

// Standard output, written in large pieces. "Stream write error" when it fails.
class StandardOutput {
  public:
    StandardOutput() = default;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    void append(const std::uint8_t* bytes, std::size_t size);
    void finish();

  private:
    std::vector<std::uint8_t> pending_;
};

}  // namespace greylab::batch
