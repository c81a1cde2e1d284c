#pragma once
// The kinds of picture file greylab knows, told apart by their first bytes rather than by
// their names, so a misnamed file or standard input is read as what it really is.

#include <cstddef>
#include <cstdint>
#include <span>

namespace greylab::formats {

enum class PictureFormat { Bmp, Png, Jpeg, Tiff, Pnm, Unknown };

// How many leading bytes detectFormat needs to decide; fewer may give Unknown.
inline constexpr std::size_t kFormatSignatureBytes = 8;

// The format whose signature the bytes begin with, Unknown when none matches. Any number
// of bytes may be given (a whole file); only the first kFormatSignatureBytes are looked at.
PictureFormat detectFormat(std::span<const std::uint8_t> firstBytes);

// The short name that opens every message about a file of this format ("PNG", "JPEG").
const char* formatName(PictureFormat format);

}  // namespace greylab::formats
