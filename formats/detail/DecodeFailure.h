#pragma once
// The reasons a decoder gives, in the tool's own words, whatever library found the fault:
// a file that ends early, one that is not a valid file of its format, a feature greylab
// does not read (named), or a picture that needs more than the limits allow. A library's
// own text never reaches the user.

#include <cstddef>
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

}  // namespace greylab::formats::detail
