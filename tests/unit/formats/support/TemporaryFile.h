#pragma once
// A picture file on disk for the readers that take a regular file's descriptor.

#include <cstdio>
#include <stdexcept>

#include "FormatFixtures.h"

namespace greylab::formats::test {

// A temporary regular file holding `bytes`, its descriptor left at the end.
class TemporaryFile {
  public:
    explicit TemporaryFile(const Bytes& bytes) : stream_(std::tmpfile()) {
        if (stream_ == nullptr) throw std::runtime_error("no temporary file");
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::fflush(stream_);
    }
    ~TemporaryFile() { std::fclose(stream_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    int fd() const { return ::fileno(stream_); }

  private:
    std::FILE* stream_;
};

}  // namespace greylab::formats::test
