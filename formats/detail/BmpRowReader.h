#pragma once
// The streaming BMP reader behind the common row reader interface, so that a caller reads
// every format's rows the same way.

#include <memory>

#include "formats/PictureRowReader.h"

namespace greylab::formats::detail {

// Null where StreamingBmpReader::open is: the whole-picture decoder then reads the file.
std::unique_ptr<PictureRowReader> openBmpRowReader(int fd, const DecodeOptions& options);

}  // namespace greylab::formats::detail
