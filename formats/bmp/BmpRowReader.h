#pragma once
// The streaming BMP reader behind the common row reader interface, so that a caller reads
// every format's rows the same way.

#include <memory>

#include "formats/DecodeOptions.h"

// Declared only: PictureRowReader.h includes the BMP codec's header, which includes this one.
namespace greylab::formats {
class PictureRowReader;
}  // namespace greylab::formats

namespace greylab::formats::detail {

// Null where StreamingBmpReader::open is: the whole-picture decoder then reads the file.
std::unique_ptr<PictureRowReader> openBmpRowReader(int fd, const DecodeOptions& options);

}  // namespace greylab::formats::detail
