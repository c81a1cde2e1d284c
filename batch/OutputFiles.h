#pragma once
// Where results are written: a file replaced only once it is complete
// (formats/AtomicOutputFile.h, shared with the windows' save), or standard output.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/AtomicOutputFile.h"

namespace greylab::batch {

using formats::AtomicOutputFile;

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
