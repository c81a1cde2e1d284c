#pragma once
// The TIFF row reader: strips and tiles, classic TIFF and BigTIFF, from a regular file read
// by positioned reads, one strip or one row of tiles held at a time, with the pixels and
// failures of the whole-picture decoder.

#include <cstdint>
#include <memory>

#include "formats/PictureRowReader.h"

namespace greylab::formats::detail {

// Bands larger than this (a file of few, tall strips) are left to the whole-picture
// decoder: a row reader holds a band, and its point is to hold little.
inline constexpr std::uint64_t kMaxStreamedTiffBand = std::uint64_t{32} << 20;

// Null when a band would pass kMaxStreamedTiffBand. The descriptor must outlive the reader.
std::unique_ptr<PictureRowReader> openTiffRowReader(int fd, std::uint64_t fileLength,
                                                    const DecodeOptions& options);

}  // namespace greylab::formats::detail
