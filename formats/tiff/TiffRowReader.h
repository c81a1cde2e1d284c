#pragma once
// The TIFF row reader: strips and tiles, classic TIFF and BigTIFF, from a regular file read
// by positioned reads, one strip or one row of tiles at a time, with the pixels and
// failures of the whole-picture decoder, upright as the Orientation tag says.

#include <cstdint>
#include <memory>

#include "formats/PictureRowReader.h"

namespace greylab::formats::detail {

struct OpenedTiff;
class TiffBandReader;

// A band larger than DecodeOptions::maxBandBytes is not held: a row of tiles is set aside
// in a temporary file and read back in bands of DecodeOptions::maxHeldBytes, and a file of
// such strips is left to the whole-picture decoder (null). A picture stored upside down or
// mirrored (orientations 2 to 4) streams, its bands read from the bottom up where need be;
// one stored sideways (5 to 8) is left to the whole-picture decoder (null) up to
// DecodeOptions::maxHeldBytes (as 3 bytes a pixel), and comes upright through a spill file
// beyond. The descriptor must outlive the reader.
std::unique_ptr<PictureRowReader> openTiffRowReader(int fd, std::uint64_t fileLength,
                                                    const DecodeOptions& options);

// The rows of an opened picture, band by band: as stored for orientation 1, upright for 2 to
// 4 (mirrored for 2 and 3, from the bottom for 3 and 4).
std::unique_ptr<PictureRowReader> tiffBandRows(std::unique_ptr<OpenedTiff> tiff,
                                               std::unique_ptr<TiffBandReader> bands,
                                               int orientation);

}  // namespace greylab::formats::detail
