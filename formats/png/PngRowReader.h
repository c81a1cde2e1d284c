#pragma once
// The PNG row reader, on libpng: every colour type and depth, tRNS, interlacing; the
// orientation of an eXIf chunk before the picture data (a later one is not used).

#include <memory>
#include <span>

#include "formats/PictureRowReader.h"
#include "formats/detail/ByteInput.h"
#include "formats/detail/UprightRows.h"

namespace greylab::formats::detail {

// Straight from memory (the bytes must outlive the reader) or from a byte input: the rows as
// stored, and the orientation that puts them upright (formats/detail/UprightRows.h). The
// picture's size is checked upright.
StoredRows openPngRowReader(std::span<const std::uint8_t> bytes, const DecodeOptions& options);
StoredRows openPngRowReader(std::unique_ptr<ByteInput> input, const DecodeOptions& options);

}  // namespace greylab::formats::detail
