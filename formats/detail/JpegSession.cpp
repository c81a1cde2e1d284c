#include "formats/detail/JpegSession.h"

#include <cstring>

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

}  // namespace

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
