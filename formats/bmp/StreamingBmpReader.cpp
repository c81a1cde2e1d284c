#include "formats/bmp/StreamingBmpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

#include "formats/FileBytes.h"
#include "formats/PictureFormatError.h"
#include "formats/bmp/BmpError.h"
#include "formats/bmp/BmpLayout.h"
#include "formats/bmp/BmpPlainReader.h"
#include "formats/detail/MappedFile.h"

namespace greylab::formats {

namespace {

namespace bmp = detail::bmp;

// About this many bytes are read at once: a few large reads rather than one per row.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

std::unique_ptr<StreamingBmpReader> StreamingBmpReader::open(int fd, const DecodeOptions& options) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size < bmp::kFileHeaderSize) return nullptr;
    // The layout reader checks every header against the file's length but reads the headers
    // alone: the mapping lets it see the whole file while the pixels stay on disk.
    const detail::MappedFile file(fd, size);
    if (!file.mapped()) return nullptr;
    const std::span<const std::uint8_t> bytes = file.bytes();
    if (bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    try {
        bmp::Layout layout = bmp::readLayout(bytes, options.maxPixels);
        // 24 bits leave no compression but plain rows: every other code is refused above.
        if (layout.bitsPerPixel != 24) return nullptr;
        bmp::requirePlainPixels(bytes.subspan(layout.pixelOffset), layout);
        return std::unique_ptr<StreamingBmpReader>(new StreamingBmpReader(fd, std::move(layout)));
    } catch (const PictureFormatError&) {
        return nullptr;
    }
}

StreamingBmpReader::StreamingBmpReader(int fd, bmp::Layout layout)
    : fd_(fd), layout_(std::move(layout)) {
    const std::size_t rows = std::clamp<std::size_t>(kBlockBytes / layout_.stride, 1,
                                                     static_cast<std::size_t>(layout_.height));
    block_.resize((rows - 1) * layout_.stride + layout_.rowBytes);
}

std::size_t StreamingBmpReader::storedIndex(int row) const {
    return static_cast<std::size_t>(layout_.topDown ? row : layout_.height - 1 - row);
}

void StreamingBmpReader::loadBlockAt(int firstRow) {
    const auto capacity = static_cast<int>((block_.size() - layout_.rowBytes) / layout_.stride + 1);
    blockFirst_ = firstRow;
    blockEnd_ = std::min(layout_.height, firstRow + capacity);
    blockLowestStored_ = std::min(storedIndex(blockFirst_), storedIndex(blockEnd_ - 1));
    const std::size_t length =
        static_cast<std::size_t>(blockEnd_ - blockFirst_ - 1) * layout_.stride + layout_.rowBytes;
    const auto start =
        static_cast<off_t>(layout_.pixelOffset + blockLowestStored_ * layout_.stride);
    // The file was long enough when it was opened: a short read means it has been cut since.
    if (readInto(fd_, block_.data(), length, start) != length)
        bmp::failInvalid("the pixel data end before the last row");
}

void StreamingBmpReader::readRow(std::uint8_t* bgr) {
    if (nextRow_ >= layout_.height)
        throw std::logic_error("every row of the picture has been read");
    if (nextRow_ >= blockEnd_) loadBlockAt(nextRow_);
    const std::size_t at = (storedIndex(nextRow_) - blockLowestStored_) * layout_.stride;
    std::memcpy(bgr, block_.data() + at, layout_.rowBytes);
    ++nextRow_;
}

}  // namespace greylab::formats
