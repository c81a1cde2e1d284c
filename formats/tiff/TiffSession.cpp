/*
 * Lets libtiff read and write through callbacks over a TiffMemory, whose address is libtiff's
 * client handle. openTiff wires the callbacks up; reads, writes and seeks then share one position,
 * and the fields that are set decide whether bytes move through memory, a descriptor or a sink.
 * Exceptions must not cross libtiff's C frames, so a failed transfer returns -1 and leaves its
 * trace in the TiffMemory. That object must stay at its address until the handle is closed.
 */
#include "formats/tiff/TiffSession.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "formats/FileBytes.h"

namespace greylab::formats::detail {
namespace {

TiffMemory& memoryOf(thandle_t handle) { return *static_cast<TiffMemory*>(handle); }

bool writing(const TiffMemory& memory) {
    return memory.writable != nullptr || memory.positioned != nullptr;
}

std::uint64_t sizeOf(const TiffMemory& memory) {
    if (memory.positioned) return memory.positionedLength;
    return memory.writable != nullptr ? memory.writable->size() : readableLength(memory);
}

tmsize_t writeAtPosition(TiffMemory& memory, const void* from, tmsize_t size) {
    try {
        memory.positioned(memory.position,
                          {static_cast<const std::uint8_t*>(from), std::size_t(size)});
    } catch (...) {
        memory.writeFailure = std::current_exception();
        memory.writeFailed = true;
        return -1;
    }
    // Position and length move only once the sink has returned, so a failed write leaves both as
    // they were. After a seek back the length must not shrink: 4 bytes written at 4 into 1000
    // leave position 8 and length 1000.
    memory.position += std::uint64_t(size);
    memory.positionedLength = std::max(memory.positionedLength, memory.position);
    return size;
}

// A failure is parked rather than thrown through libtiff, which reports it as an error.
tmsize_t readFile(TiffMemory& memory, void* to, tmsize_t size) {
    try {
        const std::size_t count = readInto(memory.fd, static_cast<std::uint8_t*>(to),
                                           std::size_t(size), off_t(memory.position));
        memory.position += count;
        if (count < std::size_t(size)) memory.readPastEnd = true;
        return tmsize_t(count);
    } catch (...) {
        memory.readFailure = std::current_exception();
        return -1;
    }
}

tmsize_t readMemory(thandle_t handle, void* to, tmsize_t size) {
    TiffMemory& memory = memoryOf(handle);
    if (size <= 0 || writing(memory)) return 0;
    if (memory.fd >= 0) return readFile(memory, to, size);
    // A seek may have left the position past the end, where a plain subtraction would wrap round.
    // With 100 bytes held and position 90, a request for 20 copies 10, moves to 100 and sets
    // readPastEnd.
    const std::uint64_t available =
        memory.position < memory.readable.size() ? memory.readable.size() - memory.position : 0;
    const std::uint64_t count = std::min<std::uint64_t>(available, std::uint64_t(size));
    std::memcpy(to, memory.readable.data() + memory.position, count);
    memory.position += count;
    if (count < std::uint64_t(size)) memory.readPastEnd = true;
    return tmsize_t(count);
}

tmsize_t writeMemory(thandle_t handle, void* from, tmsize_t size) {
    TiffMemory& memory = memoryOf(handle);
    if (size <= 0 || !writing(memory)) return 0;
    if (memory.positioned) return writeAtPosition(memory, from, size);
    try {
        const std::uint64_t end = memory.position + std::uint64_t(size);
        // Grows only when the write ends past the buffer, so patching earlier bytes keeps what
        // follows them. After a seek past the end, resize fills the gap with zeros.
        if (memory.writable->size() < end) memory.writable->resize(end);
        std::memcpy(memory.writable->data() + memory.position, from, std::size_t(size));
        memory.position = end;
        return size;
    } catch (...) {
        memory.writeFailed = true;
        return -1;
    }
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    TiffMemory& memory = memoryOf(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = memory.position;
    if (whence == SEEK_END) base = sizeOf(memory);
    // offset is unsigned, so a negative step arrives as a huge number and is refused, with the
    // position unchanged. Positions past the end are allowed.
    if (offset > std::numeric_limits<std::int64_t>::max() - base) return toff_t(-1);
    memory.position = base + offset;
    return memory.position;
}

int closeMemory(thandle_t) { return 0; }

toff_t sizeOfMemory(thandle_t handle) { return sizeOf(memoryOf(handle)); }

// Zero tells libtiff there is no mapping, so it reads through readMemory instead.
int noMapping(thandle_t, void**, toff_t*) { return 0; }

void noUnmapping(thandle_t, void*, toff_t) {}

int keepFirstError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    auto& memory = *static_cast<TiffMemory*>(user);
    // libtiff's allocators report a block over the open options' limit under their names.
    const std::string_view where = module != nullptr ? module : "";
    if (where.starts_with("_TIFF") && where.find("alloc") != std::string_view::npos)
        memory.allocationRefused = true;
    // Later errors still reach the allocation check above, but only the first text is kept, cut to
    // 511 characters. Returning 1 keeps libtiff from passing the error on to its global handler.
    if (!memory.firstError.empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    memory.firstError = text;
    std::replace(memory.firstError.begin(), memory.firstError.end(), '\n', ' ');
    return 1;
}

// Warnings are about oddities libtiff copes with; they would only clutter the output.
int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

std::uint64_t readableLength(const TiffMemory& memory) {
    return memory.fd >= 0 ? memory.fileLength : memory.readable.size();
}

TiffHandle openTiff(TiffMemory& memory, const char* mode, std::size_t maxAllocation) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    // The limit is signed in libtiff: without the clamp, the largest size_t would become -1.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options.get(),
        tmsize_t(std::min<std::size_t>(maxAllocation, std::numeric_limits<tmsize_t>::max())));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepFirstError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &memory);
    return TiffHandle(TIFFClientOpenExt("memory", mode, &memory, readMemory, writeMemory,
                                        seekMemory, closeMemory, sizeOfMemory, noMapping,
                                        noUnmapping, options.get()));
}

}  // namespace greylab::formats::detail
