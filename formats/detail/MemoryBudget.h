#pragma once
// What a file can justify. A decoder holds memory for a picture only as far as the file's
// own bytes account for it:
//  - every length, count and offset a file declares is checked against the bytes it has
//    before anything is allocated for it;
//  - a picture, strip or tile whose decoded samples could not come out of the bytes the
//    file holds for them, even at its codec's best ratio, is refused as truncated before
//    any of it is allocated (codecs without such a ratio are held to the rest);
//  - decoders never make up pixels for data that is missing: a file that ends early fails.
//    Arithmetic-coded JPEG is the exception: its coder reads missing bytes as zeros, as a
//    valid file's last bytes are, and can describe a flat picture in a few bytes, so no
//    ratio bounds it and only the picture's own size does;
//  - what a decoding library holds besides the rows it delivers is capped at the picture's
//    own size (its samples as stored, once decoded; a JPEG's coefficients) plus
//    kWorkingSlackBytes, and never above DecodeOptions::maxWorkingMemory;
//  - where a library allocates out of our reach (libjxl's image planes, libheif and its
//    decoders, libwebp), its decoder estimates from the file's headers what the library
//    will take, and refuses the file before the library starts when the estimate is above
//    DecodeOptions::maxWorkingMemory (failMemoryEstimate). giflib holds a row and its
//    tables only.
// A legitimately compressed picture still gets its own size: a 64 KiB PNG of a blank
// 8000 x 8000 page holds its rows when it is decoded whole.

#include <cstddef>
#include <cstdint>

#include "formats/DecodeOptions.h"
#include "formats/PictureFormat.h"

namespace greylab::formats::detail {

// Tables, row buffers, a codec's state: what a library needs besides the picture itself.
inline constexpr std::uint64_t kWorkingSlackBytes = std::uint64_t{1} << 20;

// Deflate (PNG, TIFF) at its best: a 258-byte match from two one-bit codes.
inline constexpr std::uint64_t kDeflateMaxRatio = 1032;

// The picture's own size plus the slack, within the caller's limit.
std::size_t libraryMemoryLimit(std::uint64_t pictureBytes, const DecodeOptions& options);

// Fails "<format>: file is truncated" unless `decodedBytes` can come out of
// `compressedBytes` at `maxRatio` decoded bytes a byte at most.
void requireJustified(PictureFormat format, std::uint64_t decodedBytes,
                      std::uint64_t compressedBytes, std::uint64_t maxRatio);

}  // namespace greylab::formats::detail
