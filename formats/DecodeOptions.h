#pragma once
// The bounds every decoder works within, BMP's included; a caller such as the fuzzer may
// tighten them.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "formats/PictureFormat.h"
#include "pixels/BlockPool.h"

namespace greylab::formats {

// Pictures above this many pixels are refused, whatever the file claims, where the whole
// picture is held (the windows, whole-picture decoding).
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;

// For a caller that streams rows through bounded memory: any picture its format can
// describe. A side is still held to what a row index can count (kMaxPictureSide).
inline constexpr std::uint64_t kAnyPicturePixels = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::uint64_t kMaxPictureSide = std::numeric_limits<int>::max();

// What one file's decoding library may hold besides the picture unless the caller says
// otherwise (greylab-batch's --memory-limit, the Python module's memory_limit).
inline constexpr std::size_t kDefaultMemoryLimit = std::size_t{1} << 31;

struct DecodeOptions {
    // Largest width x height accepted; checked before anything of the picture is allocated.
    std::uint64_t maxPixels = kMaxPicturePixels;
    // Largest amount of memory one decoding library may hold besides the picture itself
    // (a progressive JPEG's coefficients, a TIFF strip, an interlaced PNG's rows, the planes
    // libjxl, libheif and libwebp decode into); within it, each library is held to what the
    // file can justify (formats/detail/MemoryBudget.h). A library that allocates past our
    // reach is estimated from the file's headers instead, and the file refused before it
    // starts when the estimate is larger.
    std::size_t maxWorkingMemory = kDefaultMemoryLimit;
    // What a row reader whose format gives no rows in order (an interlaced PNG) may hold in
    // memory; beyond it, it keeps them in a temporary file (formats/detail/SpillFile.h).
    std::size_t maxHeldBytes = std::size_t{8} << 20;
    // The largest band of rows that a row reader holds as its file stores them together (a
    // TIFF strip or row of tiles); a larger row of tiles goes through a temporary file, and
    // a file of larger strips is left to the whole-picture decoder.
    std::size_t maxBandBytes = std::size_t{32} << 20;
    // Where a whole BMP picture's pixel block comes from and goes back to: its owner's pool
    // (pixels/BlockPool.h), or none.
    BlockPool* blocks = nullptr;
};

// Throws PictureFormatError when the size is empty or above the limit, with the sizes in
// the message ("JPEG: picture of 70000 x 70000 pixels is larger than the limit of
// 268435456 pixels"), or when a side is above kMaxPictureSide.
void checkPictureSize(PictureFormat format, std::uint64_t width, std::uint64_t height,
                      const DecodeOptions& options);

}  // namespace greylab::formats
