#pragma once
// The kinds of picture file greylab knows, told apart by their first bytes rather than by
// their names, so a misnamed file or standard input is read as what it really is.

#include <cstddef>
#include <cstdint>
#include <span>

namespace greylab::formats {

enum class PictureFormat { Bmp, Png, Jpeg, Tiff, Pnm, Webp, Heif, Gif, Jxl, Unknown };

// How many leading bytes detectFormat needs to decide; fewer may give Unknown. WebP's RIFF
// header, HEIF's file type box and JPEG XL's container each need twelve.
inline constexpr std::size_t kFormatSignatureBytes = 12;

// The format whose signature the bytes begin with, Unknown when none matches. Any number
// of bytes may be given (a whole file); only the first kFormatSignatureBytes are looked at.
PictureFormat detectFormat(std::span<const std::uint8_t> firstBytes);

// The short name that opens every message about a file of this format ("PNG", "JPEG").
const char* formatName(PictureFormat format);

// The refusal of bytes of no known format, naming every format that is read:
// "not a PNG, JPEG, …  or BMP file".
const char* notAPictureReason();

}  // namespace greylab::formats
