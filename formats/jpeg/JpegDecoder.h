#pragma once
// Whole-picture JPEG decoding on libjpeg-turbo: baseline and progressive, grey and colour,
// turned upright by the EXIF orientation.

#include <cstdint>
#include <memory>
#include <span>

#include "formats/DecodeOptions.h"
#include "formats/PictureRowReader.h"
#include "formats/RowSink.h"

namespace greylab::formats::detail {

PictureInfo decodeJpeg(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options);

// The same rows one at a time; null for a file whose EXIF orientation turns it, whose rows
// only come together whole. Fails like decodeJpeg.
std::unique_ptr<PictureRowReader> openJpegRowReader(std::span<const std::uint8_t> file,
                                                    const DecodeOptions& options);
// The same from a regular file of `fileLength` bytes, read from its start by positioned
// reads, a block at a time: the compressed bytes are not held whole. A turned picture
// larger than DecodeOptions::maxHeldBytes is given upright through a spill file; a
// smaller one gives null, as above.
std::unique_ptr<PictureRowReader> openJpegFileRowReader(int fd, std::uint64_t fileLength,
                                                        const DecodeOptions& options);

}  // namespace greylab::formats::detail
