#pragma once
// libjpeg reports a failure by calling a function that must not return. Ours jumps back
// with longjmp, and a jump must not skip a C++ destructor: so every libjpeg call that can
// fail is made from one of the small "guarded" functions below, whose frames hold nothing
// that needs destroying. They return false after a failure, with libjpeg's text in
// `message`; the callers, which may own C++ objects, turn that into an exception.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

// jpeglib.h uses size_t and FILE without including their headers: it must come after them.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace greylab::formats::detail {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Set when the data ended early: libjpeg would only warn and make up the rest.
    bool truncated;
    // Set, with `message`, when a progressive file has more than maxScans scans.
    bool tooManyScans;
    // Progressive files with more scans than this take quadratic time for no visible gain.
    int maxScans;
    jpeg_progress_mgr progress;
};

// A regular file read by positioned reads, a block at a time, so that the compressed
// bytes are never held whole. A failed read is parked in readFailure and thrown again by
// the caller.
struct JpegFileSource {
    jpeg_source_mgr manager{};
    int fd = -1;
    std::uint64_t length = 0;  // the file's length when it was opened
    std::uint64_t offset = 0;  // where the next block starts
    std::unique_ptr<std::uint8_t[]> block;
    std::exception_ptr readFailure;
};

// Owns a decompressor; set up by guardedCreate, released by the destructor.
struct JpegDecompression {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    JpegFileSource file;
    bool created = false;
    ~JpegDecompression();
    // The bytes not yet decoded: what the rest of the file must justify.
    std::uint64_t unreadBytes() const;
};

// From memory (the bytes must outlive the decompressor) or from a regular file of
// `length` bytes, read from its start whatever the descriptor's position.
bool guardedCreate(JpegDecompression& d, const std::uint8_t* bytes, std::size_t size,
                   std::size_t maxMemory);
bool guardedCreate(JpegDecompression& d, int fd, std::uint64_t length, std::size_t maxMemory);
bool guardedReadHeader(JpegDecompression& d);
// The most libjpeg may hold in all, coefficients included; checked when decoding starts.
void setMemoryLimit(JpegDecompression& d, std::size_t maxMemory);
bool guardedStart(JpegDecompression& d);
bool guardedReadRow(JpegDecompression& d, std::uint8_t* row);

// Owns a compressor writing through `sink` in blocks; a failure of the sink is parked in
// sinkFailure and thrown again by the caller.
struct JpegCompression {
    jpeg_compress_struct info{};
    JpegFailure failure{};
    jpeg_destination_mgr destination{};
    std::function<void(const std::uint8_t*, std::size_t)> sink;
    std::exception_ptr sinkFailure;
    std::uint8_t block[1 << 16]{};
    bool created = false;
    ~JpegCompression();
};

bool guardedCreate(JpegCompression& c);
// Defaults for the input set in c.info, then the quality and optimised Huffman tables.
// Optimised Huffman tables make libjpeg keep every block's coefficients until the last row
// is in; the standard tables stream.
bool guardedConfigure(JpegCompression& c, int quality, bool optimiseHuffman);
bool guardedStart(JpegCompression& c);
bool guardedWriteRow(JpegCompression& c, const std::uint8_t* row);
bool guardedFinish(JpegCompression& c);

}  // namespace greylab::formats::detail
