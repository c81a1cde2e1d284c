#pragma once
// A command line that greylab-batch cannot act on. main() prints the message with a hint
// to --help and ends with exit code 2 before any file is touched.

#include "pixels/Failure.h"

namespace greylab::batch {

class UsageError : public Failure {
    using Failure::Failure;
};

}  // namespace greylab::batch
