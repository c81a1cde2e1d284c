#pragma once
// Where results are written: a file replaced only once it is complete
// (formats/AtomicOutputFile.h, shared with the windows' save), or standard output.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/AtomicOutputFile.h"
#include "formats/GatheredWrites.h"

namespace greylab::batch {

using formats::AtomicOutputFile;

// Standard output, written in large pieces. "Stream write error" when it fails.
class StandardOutput {
  public:
    StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    void append(const std::uint8_t* bytes, std::size_t size);
    void finish();

  private:
    formats::GatheredWrites pieces_;
};

}  // namespace greylab::batch
