#pragma once
// libtiff over memory: a file held whole for reading, a growing buffer for writing (TIFF
// writers seek back to patch offsets, so output cannot go straight to a pipe); or over a
// regular file read by positioned reads, so that only what libtiff asks for is read, and
// a file written by positioned writes, so that nothing is held.
// libtiff's error texts are collected per handle instead of being printed.

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace greylab::formats::detail {

struct TiffMemory {
    std::span<const std::uint8_t> readable;         // reading from memory
    int fd = -1;                                    // reading from a file instead, when set
    std::uint64_t fileLength = 0;                   // that file's length when it was opened
    std::exception_ptr readFailure;                 // a failed read of that file, parked
    std::vector<std::uint8_t>* writable = nullptr;  // writing into memory
    // Or writing straight to a file that can be written at any offset; a failure of the
    // sink is parked in writeFailure.
    std::function<void(std::uint64_t, std::span<const std::uint8_t>)> positioned;
    std::uint64_t positionedLength = 0;  // the end of what has been written there
    std::exception_ptr writeFailure;
    std::uint64_t position = 0;
    bool writeFailed = false;
    // A read asked for bytes past the end of the file: what a failure then means.
    bool readPastEnd = false;
    // libtiff wanted a block above the allocation limit it was opened with.
    bool allocationRefused = false;
    // The first error libtiff reported, on one line; kept for a writer's messages only,
    // since a reader reports faults in its own words.
    std::string firstError;
};

// The length of the file being read, from memory or from a descriptor.
std::uint64_t readableLength(const TiffMemory& memory);

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

// Mode as for TIFFOpen ("r", "w"); null when libtiff refuses, with its reason in
// memory.firstError. No single allocation of libtiff's may pass maxAllocation bytes.
TiffHandle openTiff(TiffMemory& memory, const char* mode, std::size_t maxAllocation);

}  // namespace greylab::formats::detail
