// Feeds arbitrary bytes to the picture format library: the whole-picture decoder of every
// format, the PNG and PNM row readers from memory, and every format's row reader from a
// file (BMP, PNG, PNM, JPEG, TIFF in strips and tiles, BigTIFF), which spill an interlaced
// PNG and a turned JPEG to a temporary file from a kilobyte on. Expected failures are
// PictureFormatError; anything else (a crash, a sanitizer report, another exception, a
// hang, an allocation over the fuzzer's limits) is a finding. Two oracles on top: the row
// readers must agree with the whole-picture decoder, and whatever decodes must survive a
// lossless round trip through each encoder.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "formats/FileDescriptor.h"
#include "formats/PictureDecoder.h"
#include "formats/PictureEncoder.h"
#include "formats/PictureFormatError.h"
#include "formats/PictureRowReader.h"

namespace {

using greylab::formats::BgrPicture;
using greylab::formats::PictureFormat;
using greylab::formats::PictureFormatError;

// Tighter than the library's defaults, so that one input stays within the fuzzer's memory
// and time limits; the size checks themselves are the same code.
greylab::formats::DecodeOptions fuzzLimits() {
    greylab::formats::DecodeOptions options;
    options.maxPixels = std::uint64_t{1} << 22;
    options.maxWorkingMemory = std::size_t{64} << 20;
    return options;
}

// Re-encoding writes every row; beyond this many pixels the round trip would dominate the
// run time and is left out.
constexpr std::uint64_t kRoundTripPixels = std::uint64_t{1} << 16;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

void checkRowReader(std::span<const std::uint8_t> file, const BgrPicture* whole) {
    std::vector<std::uint8_t> rows;
    try {
        const auto reader = greylab::formats::openRowReader(file, fuzzLimits());
        const auto& info = reader->info();
        rows.resize(std::size_t(info.width) * 3 * std::size_t(info.height));
        for (int y = 0; y < info.height; ++y)
            reader->readRow(rows.data() + std::size_t(y) * std::size_t(info.width) * 3);
    } catch (const PictureFormatError&) {
        if (whole != nullptr) finding("the row reader refused what the whole decode read");
        return;
    }
    if (whole == nullptr) finding("the row reader read what the whole decode refused");
    if (rows != whole->pixels) finding("the row reader and the whole decode differ");
}

// The rows a row reader gives for the input, or nothing when it fails.
bool readEveryRow(greylab::formats::PictureRowReader& reader, std::vector<std::uint8_t>& rows) {
    try {
        const auto& info = reader.info();
        rows.resize(std::size_t(info.width) * 3 * std::size_t(info.height));
        for (int y = 0; y < info.height; ++y)
            reader.readRow(rows.data() + std::size_t(y) * std::size_t(info.width) * 3);
        return true;
    } catch (const PictureFormatError&) {
        return false;
    }
}

// The input as a file: a reader that takes it must give the whole decode's pixels and
// failures. BMP has no whole decode in this library (greylab's BMP codec reads it): its
// reader is only driven.
void checkFileRowReader(std::span<const std::uint8_t> file, PictureFormat format,
                        const BgrPicture* whole) {
    const greylab::formats::FileDescriptor stored(::memfd_create("picture", MFD_CLOEXEC));
    if (!stored.valid()) finding("no memory file for the input");
    for (std::size_t at = 0; at < file.size();) {
        const ssize_t done = ::write(stored.get(), file.data() + at, file.size() - at);
        if (done <= 0) finding("the input could not be written to a memory file");
        at += std::size_t(done);
    }
    greylab::formats::DecodeOptions options = fuzzLimits();
    options.maxHeldBytes = 1024;
    std::unique_ptr<greylab::formats::PictureRowReader> reader;
    try {
        reader = greylab::formats::openFileRowReader(stored.get(), options);
    } catch (const PictureFormatError&) {
        if (whole != nullptr) finding("the file row reader refused what the whole decode read");
        return;
    }
    if (!reader) return;  // a layout left to the whole decode
    std::vector<std::uint8_t> rows;
    const bool read = readEveryRow(*reader, rows);
    if (format == PictureFormat::Bmp) return;
    if (read != (whole != nullptr))
        finding(read ? "the file row reader read what the whole decode refused"
                     : "the file row reader refused what the whole decode read");
    if (read && rows != whole->pixels) finding("the file row reader and the whole decode differ");
}

void checkRoundTrip(const BgrPicture& picture) {
    greylab::formats::EncodeOptions options;
    options.grey = greylab::formats::isGreyPicture(picture);
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Tiff, PictureFormat::Pnm}) {
        std::vector<std::uint8_t> file;
        greylab::formats::encodePicture(picture, format, options,
                                        [&file](const std::uint8_t* bytes, std::size_t size) {
                                            file.insert(file.end(), bytes, bytes + size);
                                        });
        BgrPicture back;
        try {
            back = greylab::formats::decodeBgrPicture(file);
        } catch (const PictureFormatError& e) {
            std::fprintf(stderr, "re-reading failed: %s\n", e.what());
            finding("a written file does not read back");
        }
        if (back.info.width != picture.info.width || back.info.height != picture.info.height)
            finding("round trip changed the size");
        if (back.pixels != picture.pixels) finding("round trip changed the pixels");
        if (back.info.sourceGrey != options.grey) finding("round trip changed the kind");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    BgrPicture picture;
    bool decoded = false;
    try {
        picture = greylab::formats::decodeBgrPicture(file, fuzzLimits());
        decoded = true;
    } catch (const PictureFormatError&) {
    }
    const PictureFormat format = greylab::formats::detectFormat(file);
    if (format == PictureFormat::Png || format == PictureFormat::Pnm)
        checkRowReader(file, decoded ? &picture : nullptr);
    checkFileRowReader(file, format, decoded ? &picture : nullptr);
    if (decoded &&
        std::uint64_t(picture.info.width) * std::uint64_t(picture.info.height) <= kRoundTripPixels)
        checkRoundTrip(picture);
    return 0;
}
