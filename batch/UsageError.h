#pragma once
// A command line that greylab-batch cannot act on. main() prints the message with a hint
// to --help and ends with exit code 2 before any file is touched.

#include <stdexcept>
#include <string>

namespace greylab::batch {

class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace greylab::batch
