#pragma once
// The reasons a decoder gives, in the tool's own words, whatever library found the fault:
// a file that ends early, one that is not a valid file of its format, a feature greylab
// does not read (named), or a picture that needs more than the limits allow. A library's
// own text never reaches the user.

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/PictureFormat.h"

namespace greylab::formats::detail {

// "<format>: file is truncated"
[[noreturn]] void failTruncated(PictureFormat format);
// "<format>: not a valid <format> file", and ": <why>" when a reason is given.
[[noreturn]] void failInvalid(PictureFormat format, const std::string& why = {});
// "<format>: <feature> is not supported" (or "are", for a plural feature).
[[noreturn]] void failUnsupported(PictureFormat format, const std::string& feature,
                                  bool plural = false);
// "<format>: decoding needs more memory than the limit of <limit> bytes"
[[noreturn]] void failMemoryLimit(PictureFormat format, std::size_t limit);
// "<format>: decoding needs an estimated <estimate> bytes, more than the memory limit of
// <limit> bytes": what a decoder says when the file's headers show, before the library
// allocates, that decoding would take more than DecodeOptions::maxWorkingMemory.
[[noreturn]] void failMemoryEstimate(PictureFormat format, std::uint64_t estimate,
                                     std::size_t limit);

}  // namespace greylab::formats::detail
