#pragma once
// The TIFF row reader: strips and tiles, classic TIFF and BigTIFF, from a regular file read
// by positioned reads, one strip or one row of tiles at a time, with the pixels and
// failures of the whole-picture decoder.

#include <cstdint>
#include <memory>

#include "formats/PictureRowReader.h"

namespace greylab::formats::detail {

// A band larger than DecodeOptions::maxBandBytes is not held: a row of tiles is set aside
// in a temporary file and read back in bands of DecodeOptions::maxHeldBytes, and a file of
// such strips is left to the whole-picture decoder (null). The descriptor must outlive the
// reader.
std::unique_ptr<PictureRowReader> openTiffRowReader(int fd, std::uint64_t fileLength,
                                                    const DecodeOptions& options);

}  // namespace greylab::formats::detail
