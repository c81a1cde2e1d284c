#include "formats/jpeg/JpegSession.h"

#include <sys/types.h>

#include <cstring>
#include <optional>

#include "formats/FileBytes.h"

namespace greylab::formats::detail {
namespace {

JpegFailure& failureOf(j_common_ptr info) {
    // The manager is the first member, so its address is the failure's.
    return *reinterpret_cast<JpegFailure*>(info->err);
}

[[noreturn]] void jumpBack(j_common_ptr info) {
    JpegFailure& failure = failureOf(info);
    (*info->err->format_message)(info, failure.message);
    std::longjmp(failure.jump, 1);
}

void stayQuiet(j_common_ptr) {}

// Whether a scan's data met a marker other than a restart before its last row of blocks:
// libjpeg would fill the rest of the scan with made-up zeros.
bool endsBeforeItsLastRow(j_common_ptr info) {
    if (!info->is_decompressor) return false;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    const bool restart = d->unread_marker >= JPEG_RST0 && d->unread_marker <= JPEG_RST0 + 7;
    return !restart && d->input_iMCU_row + 1 < d->total_iMCU_rows;
}

// Warnings are corrupt data libjpeg repairs as viewers do, except data that ends early,
// whether the file ends or a marker comes too soon: the picture would come out with a
// grey or flat lower part made up by the library, so it fails.
void onMessage(j_common_ptr info, int level) {
    if (level != -1) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && endsBeforeItsLastRow(info))) {
        failureOf(info).truncated = true;
        jumpBack(info);
    }
    ++info->err->num_warnings;
}

void countScans(j_common_ptr info) {
    if (!info->is_decompressor) return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    JpegFailure& failure = failureOf(info);
    if (decompress->input_scan_number > failure.maxScans) {
        std::snprintf(failure.message, sizeof failure.message,
                      "progressive file has more than %d scans", failure.maxScans);
        failure.tooManyScans = true;
        std::longjmp(failure.jump, 1);
    }
}

void installFailure(JpegFailure& failure) {
    jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpBack;
    failure.manager.output_message = stayQuiet;
    failure.manager.emit_message = onMessage;
    failure.message[0] = '\0';
    failure.truncated = false;
    failure.tooManyScans = false;
    failure.maxScans = 500;
    failure.progress.progress_monitor = countScans;
}

void startBlock(j_compress_ptr info) {
    auto* c = reinterpret_cast<JpegCompression*>(info->client_data);
    info->dest->next_output_byte = c->block;
    info->dest->free_in_buffer = sizeof c->block;
}

// Hands a block to the sink; a sink that throws ends compression through libjpeg's own
// failure path once the exception has been caught and parked.
bool handOver(JpegCompression& c, std::size_t size) {
    try {
        c.sink(c.block, size);
        return true;
    } catch (...) {
        c.sinkFailure = std::current_exception();
        return false;
    }
}

boolean flushBlock(j_compress_ptr info) {
    auto* c = reinterpret_cast<JpegCompression*>(info->client_data);
    if (!handOver(*c, sizeof c->block)) ERREXIT(info, JERR_FILE_WRITE);
    startBlock(info);
    return TRUE;
}

void flushLast(j_compress_ptr info) {
    auto* c = reinterpret_cast<JpegCompression*>(info->client_data);
    if (!handOver(*c, sizeof c->block - info->dest->free_in_buffer)) ERREXIT(info, JERR_FILE_WRITE);
}

// About this many compressed bytes are read at once.
constexpr std::size_t kFileBlockBytes = std::size_t{1} << 16;

JpegFileSource& fileSourceOf(j_decompress_ptr info) {
    return static_cast<JpegDecompression*>(info->client_data)->file;
}

void startFile(j_decompress_ptr) {}

void endFile(j_decompress_ptr) {}

// The count of bytes read, or nothing after a failure, which is parked before libjpeg's
// failure path jumps back over this frame.
std::optional<std::size_t> readBlock(JpegFileSource& file) {
    try {
        return readInto(file.fd, file.block.get(), kFileBlockBytes, off_t(file.offset));
    } catch (...) {
        file.readFailure = std::current_exception();
        return std::nullopt;
    }
}

boolean fillFromFile(j_decompress_ptr info) {
    JpegFileSource& file = fileSourceOf(info);
    std::optional<std::size_t> got = readBlock(file);
    if (!got) ERREXIT(info, JERR_FILE_READ);
    file.offset += *got;
    if (*got == 0) {
        // As libjpeg's own sources do at the end: a warning (which fails here, see
        // onMessage), and an end-of-image marker in place of the missing data.
        WARNMS(info, JWRN_JPEG_EOF);
        file.block[0] = 0xFF;
        file.block[1] = JPEG_EOI;
        got = 2;
    }
    info->src->next_input_byte = file.block.get();
    info->src->bytes_in_buffer = *got;
    return TRUE;
}

void skipInFile(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *info->src;
    const auto wanted = static_cast<std::size_t>(count);
    if (wanted <= source.bytes_in_buffer) {
        source.next_input_byte += wanted;
        source.bytes_in_buffer -= wanted;
        return;
    }
    fileSourceOf(info).offset += wanted - source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
}

}  // namespace

std::uint64_t JpegDecompression::unreadBytes() const {
    const std::uint64_t buffered = info.src != nullptr ? info.src->bytes_in_buffer : 0;
    if (file.fd < 0) return buffered;
    return (file.length > file.offset ? file.length - file.offset : 0) + buffered;
}

JpegDecompression::~JpegDecompression() {
    if (created) jpeg_destroy_decompress(&info);
}

bool guardedCreate(JpegDecompression& d, const std::uint8_t* bytes, std::size_t size,
                   std::size_t maxMemory) {
    installFailure(d.failure);
    d.info.err = &d.failure.manager;
    if (setjmp(d.failure.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.mem->max_memory_to_use = long(maxMemory);
    d.info.progress = &d.failure.progress;
    jpeg_mem_src(&d.info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    return true;
}

bool guardedCreate(JpegDecompression& d, int fd, std::uint64_t length, std::size_t maxMemory) {
    installFailure(d.failure);
    d.info.err = &d.failure.manager;
    d.info.client_data = &d;
    JpegFileSource& file = d.file;
    file.fd = fd;
    file.length = length;
    file.block = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBlockBytes);
    file.manager.init_source = startFile;
    file.manager.fill_input_buffer = fillFromFile;
    file.manager.skip_input_data = skipInFile;
    file.manager.resync_to_restart = jpeg_resync_to_restart;
    file.manager.term_source = endFile;
    if (setjmp(d.failure.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.mem->max_memory_to_use = long(maxMemory);
    d.info.progress = &d.failure.progress;
    d.info.src = &file.manager;
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    return true;
}

void setMemoryLimit(JpegDecompression& d, std::size_t maxMemory) {
    d.info.mem->max_memory_to_use = long(maxMemory);
}

bool guardedReadHeader(JpegDecompression& d) {
    if (setjmp(d.failure.jump)) return false;
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

bool guardedStart(JpegDecompression& d) {
    if (setjmp(d.failure.jump)) return false;
    return jpeg_start_decompress(&d.info) == TRUE;
}

bool guardedReadRow(JpegDecompression& d, std::uint8_t* row) {
    if (setjmp(d.failure.jump)) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&d.info, rows, 1) == 1;
}

JpegCompression::~JpegCompression() {
    if (created) jpeg_destroy_compress(&info);
}

bool guardedCreate(JpegCompression& c) {
    installFailure(c.failure);
    c.info.err = &c.failure.manager;
    if (setjmp(c.failure.jump)) return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    c.info.client_data = &c;
    c.destination.init_destination = startBlock;
    c.destination.empty_output_buffer = flushBlock;
    c.destination.term_destination = flushLast;
    c.info.dest = &c.destination;
    return true;
}

bool guardedConfigure(JpegCompression& c, int quality, bool optimiseHuffman) {
    if (setjmp(c.failure.jump)) return false;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, quality, TRUE);
    c.info.optimize_coding = optimiseHuffman ? TRUE : FALSE;
    return true;
}

bool guardedStart(JpegCompression& c) {
    if (setjmp(c.failure.jump)) return false;
    jpeg_start_compress(&c.info, TRUE);
    return true;
}

bool guardedWriteRow(JpegCompression& c, const std::uint8_t* row) {
    if (setjmp(c.failure.jump)) return false;
    // libjpeg's row type is not const, but compression only reads the rows.
    JSAMPROW rows[1] = {const_cast<std::uint8_t*>(row)};
    return jpeg_write_scanlines(&c.info, rows, 1) == 1;
}

bool guardedFinish(JpegCompression& c) {
    if (setjmp(c.failure.jump)) return false;
    jpeg_finish_compress(&c.info);
    return true;
}

}  // namespace greylab::formats::detail
