#pragma once
// The memory limit as people write it (greylab-batch's --memory-limit, the Python module's
// memory_limit): a whole number of bytes, or of kibibytes, mebibytes or gibibytes with a
// K, M or G after it, as ImageMagick's -limit memory takes it. It becomes
// DecodeOptions::maxWorkingMemory.

#include <cstddef>
#include <optional>
#include <string_view>

namespace greylab::formats {

// Bytes for "SIZE": digits, then optionally K, M or G in either case, and optionally "B" or
// "iB" after that ("512M", "512MiB", "512mb" and "536870912" are the same limit). Nothing
// for any other text, for 0, and for a size the machine cannot count.
std::optional<std::size_t> parseMemoryLimit(std::string_view text);

}  // namespace greylab::formats
