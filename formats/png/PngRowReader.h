#pragma once
// The PNG row reader, on libpng: every colour type and depth, tRNS, interlacing.

#include <memory>
#include <span>

#include "formats/PictureRowReader.h"
#include "formats/detail/ByteInput.h"

namespace greylab::formats::detail {

// Straight from memory (the bytes must outlive the reader) or from a byte input.
std::unique_ptr<PictureRowReader> openPngRowReader(std::span<const std::uint8_t> bytes,
                                                   const DecodeOptions& options);
std::unique_ptr<PictureRowReader> openPngRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options);

}  // namespace greylab::formats::detail
