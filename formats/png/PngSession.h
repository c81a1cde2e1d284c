#pragma once
// libpng reports a failure by calling a function that must not return. Ours jumps back
// with longjmp, and a jump must not skip a C++ destructor: so every libpng call that can
// fail is made from one of the small "guarded" functions below, whose frames hold nothing
// that needs destroying. They return false after a failure, with libpng's text in
// `message`; the callers, which may own C++ objects, turn that into an exception.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>

#include "formats/detail/ByteInput.h"
#include "formats/png/PngExifChunk.h"

namespace greylab::formats::detail {

// Texts our own callbacks fail with, so that callers can tell them from libpng's.
inline constexpr const char* kPngTruncated = "file is truncated";
inline constexpr const char* kPngIoFailed = "input or output failed";

// Ancillary chunks libpng may keep, should any reach its own handling.
inline constexpr png_uint_32 kPngChunkCacheMax = 8;

struct PngFailure {
    char message[256];
};

// Reading from memory (the bytes must outlive the session) or from a byte input. A
// failure of the input is parked in inputFailure and thrown again by the caller.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngFailure failure{};
    std::span<const std::uint8_t> memory;
    std::size_t memoryAt = 0;
    ByteInput* input = nullptr;
    std::exception_ptr inputFailure;
    PngExifChunk exif;  // watches every byte read
    ~PngReading();
    // The bytes not yet read, when the length of the input is known.
    std::optional<std::uint64_t> remaining() const;
};

// libpng skips every ancillary chunk but tRNS (an eXIf is kept from the bytes as they pass,
// in PngReading::exif); a chunk libpng holds whole may not pass maxChunkBytes.
bool guardedCreate(PngReading& r, std::size_t maxChunkBytes);
bool guardedReadInfo(PngReading& r);
// Asks for 8-bit or 16-bit (host order) samples, palettes and grey expanded, tRNS as
// alpha, and Adam7 assembled by libpng; then reads the updated row layout.
bool guardedSetUpRows(PngReading& r);
bool guardedReadRow(PngReading& r, std::uint8_t* row);
// Every pass of an interlaced picture into the given rows.
bool guardedReadImage(PngReading& r, std::uint8_t** rows);

// Writing to a sink, whose failure is parked in sinkFailure and thrown again by the caller.
struct PngWriting {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngFailure failure{};
    std::function<void(const std::uint8_t*, std::size_t)> sink;
    std::exception_ptr sinkFailure;
    ~PngWriting();
};

bool guardedCreate(PngWriting& w, std::uint32_t width, std::uint32_t height, bool grey);
bool guardedWriteRow(PngWriting& w, const std::uint8_t* row);
// From the next row on, only `filter` (its type value, 0 to 4). Once the first row is
// written: libpng keeps the buffers of the filters it started with, all of them by default.
bool guardedSetFilter(PngWriting& w, int filter);
bool guardedFinish(PngWriting& w);

}  // namespace greylab::formats::detail
