#include "formats/png/PngSession.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace greylab::formats::detail {
namespace {

[[noreturn]] void jumpBack(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are about oddities libpng copes with (a damaged ancillary chunk, an unknown
// profile); they would only clutter the output.
void stayQuiet(png_structp, png_const_charp) {}

// Copies exactly `size` bytes, or fails; a failure of the input is caught and parked
// before the jump, so nothing unwinds through libpng.
bool fill(PngReading& r, png_bytep to, std::size_t size) {
    if (r.input == nullptr) {
        if (r.memory.size() - r.memoryAt < size) return false;
        std::memcpy(to, r.memory.data() + r.memoryAt, size);
        r.memoryAt += size;
        return true;
    }
    try {
        return r.input->read(to, size) == size;
    } catch (...) {
        r.inputFailure = std::current_exception();
        return false;
    }
}

void readBytes(png_structp png, png_bytep to, std::size_t size) {
    auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
    if (!fill(*r, to, size)) png_error(png, r->inputFailure ? kPngIoFailed : kPngTruncated);
    r->exif.see(to, size);
}

bool hand(PngWriting& w, png_bytep bytes, std::size_t size) {
    try {
        w.sink(bytes, size);
        return true;
    } catch (...) {
        w.sinkFailure = std::current_exception();
        return false;
    }
}

void writeBytes(png_structp png, png_bytep bytes, std::size_t size) {
    auto* w = static_cast<PngWriting*>(png_get_io_ptr(png));
    if (!hand(*w, bytes, size)) png_error(png, kPngIoFailed);
}

void flushNothing(png_structp) {}

}  // namespace

PngReading::~PngReading() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
}

bool guardedCreate(PngReading& r, std::size_t maxChunkBytes) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.failure, jumpBack, stayQuiet);
    if (r.png == nullptr) return false;
    if (setjmp(png_jmpbuf(r.png))) return false;
    r.info = png_create_info_struct(r.png);
    if (r.info == nullptr) return false;
    // Sizes are checked by the caller against its own limit, with its own message.
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Of the ancillary chunks only tRNS changes a pixel, and eXIf says how the picture is
    // stored. Every other one (texts, profiles, gamma, unknown kinds) and eXIf too is skipped
    // unread through a small buffer: libpng would allocate and clear a text chunk's declared
    // length whole before reading a byte of it. eXIf is kept from the bytes as they pass
    // (PngExifChunk).
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Should one reach libpng's own handling still, it is held to a few kept chunks of
    // bounded size.
    png_set_chunk_cache_max(r.png, kPngChunkCacheMax);
    png_set_chunk_malloc_max(r.png, maxChunkBytes);
    png_set_read_fn(r.png, &r, readBytes);
    return true;
}

std::optional<std::uint64_t> PngReading::remaining() const {
    if (input != nullptr) return input->remaining();
    return memory.size() - memoryAt;
}

bool guardedReadInfo(PngReading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    return true;
}

bool guardedSetUpRows(PngReading& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_expand(r.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (png_get_bit_depth(r.png, r.info) == 16) png_set_swap(r.png);
    // The pass count it returns is not needed: png_read_image runs every pass itself.
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return true;
}

bool guardedReadRow(PngReading& r, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_row(r.png, row, nullptr);
    return true;
}

bool guardedReadImage(PngReading& r, std::uint8_t** rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    return true;
}

PngWriting::~PngWriting() {
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
}

bool guardedCreate(PngWriting& w, std::uint32_t width, std::uint32_t height, bool grey) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.failure, jumpBack, stayQuiet);
    if (w.png == nullptr) return false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) return false;
    png_set_write_fn(w.png, &w, writeBytes, flushNothing);
    png_set_IHDR(w.png, w.info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    return true;
}

bool guardedWriteRow(PngWriting& w, const std::uint8_t* row) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_write_row(w.png, row);
    return true;
}

bool guardedSetFilter(PngWriting& w, int filter) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    // The filter's flag, not its type value: once rows are written, libpng keeps the
    // argument as its set of filters.
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE << filter);
    return true;
}

bool guardedFinish(PngWriting& w) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace greylab::formats::detail
