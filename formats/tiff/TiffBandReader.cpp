#include "formats/tiff/TiffBandReader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/DecodeFailure.h"
#include "formats/detail/MemoryBudget.h"
#include "formats/detail/Orientation.h"
#include "formats/detail/SampleConversion.h"

namespace greylab::formats::detail {
namespace {

constexpr PictureFormat kTiff = PictureFormat::Tiff;

}  // namespace

void failTiffLibrary(const TiffSession& session, const std::string& what) {
    if (session.memory.readFailure) std::rethrow_exception(session.memory.readFailure);
    if (session.memory.readPastEnd) failTruncated(kTiff);
    if (session.memory.allocationRefused) {
        if (session.limitIsFileLength) failTruncated(kTiff);
        failMemoryLimit(kTiff, session.allocationLimit);
    }
    failInvalid(kTiff, what);
}

void openTiffSession(TiffSession& session, const TiffMemory& source, std::size_t limit,
                     bool limitIsFileLength) {
    session.tiff.reset();
    session.memory = TiffMemory{};
    session.memory.readable = source.readable;
    session.memory.fd = source.fd;
    session.memory.fileLength = source.fileLength;
    session.allocationLimit = limit;
    session.limitIsFileLength = limitIsFileLength;
    session.tiff = openTiff(session.memory, "rm", limit);
    if (!session.tiff) failTiffLibrary(session, "its header or first directory is damaged");
}

namespace {

// Decoded bytes one compressed byte can give at most, for the codecs that have such a
// bound; 0 for those that have none (Zstandard, LZMA, JBIG and the like), whose pictures
// are held to their own size.
std::uint64_t maxRatio(std::uint16_t compression, std::uint64_t rowBytes) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:  // a run of 128 bytes from 2
            return 64;
        case COMPRESSION_LZW:  // strings one byte longer a code, 4094 codes a table: ~1363
            return 1400;
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return kDeflateMaxRatio;
        case COMPRESSION_JPEG:  // Huffman: a bit at least for an 8 x 8 block of up to 192 bytes
            return std::uint64_t{8} * 192;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:  // a bit at least for a row
            return 8 * rowBytes;
        default:
            return 0;
    }
}

}  // namespace

TiffBandReader::TiffBandReader(const TiffSession& session, const TiffLayout& layout,
                               std::uint32_t width, std::uint32_t height, std::size_t maxMemory)
    : session_(session),
      tiff_(session.tiff.get()),
      layout_(layout),
      width_(width),
      height_(height) {
    const std::uint64_t pixelBits =
        std::uint64_t(layout.bits) * std::uint64_t(layout.samplesPerPixel);
    rowBytes_ = (std::uint64_t(width) * pixelBits + 7) / 8;
    planeRowBytes_ =
        layout.separatePlanes ? std::uint64_t(width) * std::uint64_t(layout.bits) / 8 : rowBytes_;
    if (TIFFIsTiled(tiff_))
        planTiles(maxMemory);
    else
        planStrips();
    bandRows_ = std::min(bandRows_, height);
    if (bandMemory() > maxMemory)
        failPicture(kTiff, "strips of " + std::to_string(bandRows_) +
                               " rows need more memory than the limit of " +
                               std::to_string(maxMemory) + " bytes");
    ratio_ = maxRatio(layout.compression, planeRowBytes_);
    // The whole picture must come out of the file before any band is set aside for it.
    requireJustified(kTiff, pictureBytes(), readableLength(session.memory), ratio_);
}

TiffBandReader::~TiffBandReader() = default;

std::uint64_t TiffBandReader::bandMemory() const {
    const bool planes = layout_.separatePlanes && layout_.samplesPerPixel > 1;
    return std::uint64_t(bandRows_) * rowBytes_ * (planes ? 2 : 1);
}

bool TiffBandReader::bandTileRowsThroughSpill(std::uint64_t maxBand) {
    if (tileBytes_ == 0 || (layout_.separatePlanes && layout_.samplesPerPixel > 1)) return false;
    bandRows_ = std::uint32_t(std::clamp<std::uint64_t>(maxBand / rowBytes_, 1, tileHeight_));
    spill_ = std::make_unique<SpillFile>(kTiff);
    return true;
}

void TiffBandReader::fromTheBottom() { bottomUp_ = true; }

// The band that holds `row`: bands start every bandRows_ rows, or through a spill every
// bandRows_ rows from the top of each row of tiles.
TiffBandReader::Band TiffBandReader::bandHolding(std::uint32_t row) const {
    if (spill_) {
        const std::uint32_t tileTop = row / tileHeight_ * tileHeight_;
        const std::uint32_t top = tileTop + (row - tileTop) / bandRows_ * bandRows_;
        return {top, std::min({bandRows_, tileTop + tileHeight_ - top, height_ - top})};
    }
    const std::uint32_t top = row / bandRows_ * bandRows_;
    return {top, std::min(bandRows_, height_ - top)};
}

std::uint32_t TiffBandReader::readBand() {
    if (rowsGiven_ >= height_) return 0;
    // Top down, the band after those given; bottom up, the one above them.
    const Band band = bandHolding(bottomUp_ ? height_ - rowsGiven_ - 1 : rowsGiven_);
    if (spill_)
        readSpilledBand(band);
    else
        readHeldBand(band);
    rowsGiven_ += band.rows;
    return band.rows;
}

void TiffBandReader::readHeldBand(const Band& band) {
    const int planes = layout_.separatePlanes ? layout_.samplesPerPixel : 1;
    if (band_.block.data() == nullptr) allocate(planes > 1);
    for (int plane = 0; plane < planes; ++plane) {
        DecodeTarget& target = planes > 1 ? planeBand_ : band_;
        if (tileBytes_ > 0)
            readTiles(band.top, band.rows, plane, target.block.data());
        else
            readStrip(band.top, band.rows, plane, target);
        if (planes > 1) interleave(band.rows, plane);
    }
}

void TiffBandReader::planTiles(std::size_t maxMemory) {
    std::uint32_t tileWidth = 0;
    std::uint32_t tileHeight = 0;
    TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) failInvalid(kTiff, "its tile size is missing");
    tileWidth_ = tileWidth;
    tileHeight_ = tileHeight;
    bandRows_ = tileHeight;
    tileBytes_ = TIFFTileSize64(tiff_);
    tileRowBytes_ = TIFFTileRowSize64(tiff_);
    if ((layout_.bits < 8 && std::uint64_t(tileWidth) * std::uint64_t(layout_.bits) % 8 != 0) ||
        tileRowBytes_ * tileHeight > tileBytes_)
        failInvalid(kTiff, "its tile layout is inconsistent");
    if (tileBytes_ == 0 || tileBytes_ > maxMemory)
        failPicture(kTiff, "tiles of " + std::to_string(tileWidth) + " x " +
                               std::to_string(tileHeight) +
                               " pixels need more memory than the limit of " +
                               std::to_string(maxMemory) + " bytes");
}

void TiffBandReader::planStrips() {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    bandRows_ = std::clamp<std::uint32_t>(rowsPerStrip, 1, height_);
    if (TIFFScanlineSize64(tiff_) != planeRowBytes_)
        failInvalid(kTiff, "its strips' row size is inconsistent");
}

void TiffBandReader::allocate(bool planes) {
    band_.allocate(std::size_t(std::uint64_t(bandRows_) * rowBytes_));
    if (planes) planeBand_.allocate(std::size_t(bandRows_ * planeRowBytes_));
    if (tileBytes_ > 0) tile_.allocate(std::size_t(tileBytes_));
}

// A codec may stop early and still report a strip or tile whole: the fax codecs end at an
// early end-of-block mark, and libtiff takes a deflate block whose data runs on past the
// block's end as whole when libdeflate stops at that end, having written only what came
// before the piece that would cross it (all of a stored block). So whatever the codec, a
// target is zero before each decoding: the bytes a codec leaves are zero on every read,
// never what the memory held before (a fresh block's, or the previous strip's).
// A block starts zero without being touched: a large one is fresh pages, which take no
// memory until written, so that one whose decoding fails at once (a hostile Zstandard
// tile) stays unwritten. Only a block decoded into before is cleared by writing it, when a
// decoding has made its pages resident already.
void TiffBandReader::DecodeTarget::allocate(std::size_t bytes) {
    block = LargeBuffer(bytes, LargeBuffer::Contents::Zeroed);
    decodedInto = false;
}

std::uint8_t* TiffBandReader::DecodeTarget::forDecoding() {
    if (decodedInto) std::memset(block.data(), 0, block.size());
    decodedInto = true;
    return block.data();
}

// A strip or tile is decoded only when it lies within the file and its bytes can give
// what it decodes to.
void TiffBandReader::checkStrile(std::uint32_t strile, std::uint64_t decodedBytes) const {
    const std::uint64_t fileBytes = readableLength(session_.memory);
    const std::uint64_t offset = TIFFGetStrileOffset(tiff_, strile);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff_, strile);
    if (offset > fileBytes || bytes > fileBytes - offset) failTruncated(kTiff);
    requireJustified(kTiff, decodedBytes, bytes, ratio_);
}

void TiffBandReader::readStrip(std::uint32_t top, std::uint32_t rows, int plane,
                               DecodeTarget& target) {
    const std::uint32_t strip = TIFFComputeStrip(tiff_, top, std::uint16_t(plane));
    const tmsize_t wanted = tmsize_t(rows * planeRowBytes_);
    checkStrile(strip, std::uint64_t(wanted));
    if (TIFFReadEncodedStrip(tiff_, strip, target.forDecoding(), wanted) < wanted)
        failTiffLibrary(session_, "strip " + std::to_string(strip) + " is damaged");
}

void TiffBandReader::readTiles(std::uint32_t top, std::uint32_t rows, int plane,
                               std::uint8_t* target) {
    for (std::uint32_t left = 0; left < width_; left += tileWidth_) {
        readTile(left, top, plane);
        copyTileRows(left, rows, target);
    }
}

// The tile at (left, top) of `plane`, decoded into tile_.
void TiffBandReader::readTile(std::uint32_t left, std::uint32_t top, int plane) {
    const std::uint32_t tile = TIFFComputeTile(tiff_, left, top, 0, std::uint16_t(plane));
    checkStrile(tile, tileBytes_);
    if (TIFFReadEncodedTile(tiff_, tile, tile_.forDecoding(), tmsize_t(tileBytes_)) <
        tmsize_t(tileBytes_))
        failTiffLibrary(session_, "tile " + std::to_string(tile) + " is damaged");
}

// The first `rows` rows of tile_, the tile whose first column is `left`, into their place
// in the band's rows at `target`.
void TiffBandReader::copyTileRows(std::uint32_t left, std::uint32_t rows,
                                  std::uint8_t* target) const {
    const std::uint64_t pixelBits =
        std::uint64_t(layout_.bits) *
        std::uint64_t(layout_.separatePlanes ? 1 : layout_.samplesPerPixel);
    // Tile widths are multiples of 16, so a tile's first pixel starts a byte.
    const std::uint64_t offset = std::uint64_t(left) * pixelBits / 8;
    const std::uint64_t columns = std::min<std::uint64_t>(tileWidth_, width_ - left);
    const std::uint64_t bytes = std::min((columns * pixelBits + 7) / 8, planeRowBytes_ - offset);
    for (std::uint32_t r = 0; r < rows; ++r)
        std::copy_n(tile_.block.data() + r * tileRowBytes_, bytes,
                    target + r * planeRowBytes_ + offset);
}

// A band within its row of tiles, which is set aside when a band of it is first wanted.
void TiffBandReader::readSpilledBand(const Band& band) {
    if (band_.block.data() == nullptr) allocate(false);
    const std::uint32_t tileTop = band.top / tileHeight_ * tileHeight_;
    if (tileTop != spilledTileTop_) {
        spillTileRow(tileTop);
        spilledTileTop_ = tileTop;
    }
    std::uint64_t at = std::uint64_t(band.top - tileTop) * tileRowBytes_;
    for (std::uint32_t left = 0; left < width_; left += tileWidth_, at += tileBytes_) {
        spill_->read(at, tile_.block.data(), std::size_t(band.rows * tileRowBytes_));
        copyTileRows(left, band.rows, bandBytes());
    }
}

// Every tile of the row of tiles at `top`, decoded in order, each at its place in the
// temporary file; a damaged one fails before any row of it is given, as a band held whole.
void TiffBandReader::spillTileRow(std::uint32_t top) {
    std::uint64_t at = 0;
    for (std::uint32_t left = 0; left < width_; left += tileWidth_, at += tileBytes_) {
        readTile(left, top, 0);
        spill_->write(at, tile_.block.data(), std::size_t(tileBytes_));
    }
}

void TiffBandReader::interleave(std::uint32_t rows, int plane) {
    const std::size_t sampleBytes = std::size_t(layout_.bits / 8);
    const std::size_t pixelBytes = sampleBytes * std::size_t(layout_.samplesPerPixel);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t* from = planeBand_.block.data() + r * planeRowBytes_;
        std::uint8_t* to = bandBytes() + r * rowBytes_ + std::size_t(plane) * sampleBytes;
        for (std::uint32_t x = 0; x < width_; ++x)
            std::copy_n(from + x * sampleBytes, sampleBytes, to + x * pixelBytes);
    }
}

namespace {

// The Orientation tag's value, 1 (upright) when it is missing or outside 1 to 8.
int readOrientation(TIFF* tiff) {
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) == 0) return 1;
    return orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT ? orientation
                                                                                    : 1;
}

}  // namespace

PictureInfo OpenedTiff::info() const {
    PictureInfo info;
    info.format = PictureFormat::Tiff;
    info.width = int(width);
    info.height = int(height);
    info.sourceGrey = layout.kind == TiffKind::Grey;
    return info;
}

void openTiffPicture(OpenedTiff& tiff, const TiffMemory& source, const DecodeOptions& options) {
    TiffSession& session = tiff.session;
    const std::uint64_t fileBytes = readableLength(source);
    openTiffSession(session, source, libraryMemoryLimit(fileBytes, options), true);
    if (!TIFFGetField(session.tiff.get(), TIFFTAG_IMAGEWIDTH, &tiff.width) ||
        !TIFFGetField(session.tiff.get(), TIFFTAG_IMAGELENGTH, &tiff.height))
        failInvalid(kTiff, "its picture size is missing");
    tiff.orientation = readOrientation(session.tiff.get());
    if (swapsSides(tiff.orientation))
        checkPictureSize(kTiff, tiff.height, tiff.width, options);
    else
        checkPictureSize(kTiff, tiff.width, tiff.height, options);
    tiff.layout = readTiffLayout(session.tiff.get());
    std::uint64_t pictureBytes = 0;
    {
        const TiffBandReader plan(session, tiff.layout, tiff.width, tiff.height,
                                  options.maxWorkingMemory);
        pictureBytes = plan.pictureBytes();
    }
    // Decoding may need blocks of the picture's own size (a codec's buffer for a strip):
    // opened again, now with that allowance.
    openTiffSession(session, source, libraryMemoryLimit(fileBytes + pictureBytes, options), false);
    tiff.layout = readTiffLayout(session.tiff.get());
}

namespace {

// Palette indices of any depth and grey of fewer than 8 bits: one packed sample a pixel,
// looked up or stretched to 0..255 (8-bit grey goes the shared conversion's faster way).
void convertPackedRow(const std::uint8_t* row, const TiffLayout& layout, std::uint8_t* bgr,
                      int width) {
    const unsigned bits = unsigned(layout.bits);
    const unsigned maxValue = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        unsigned value = 0;
        if (bits == 8) {
            value = row[std::size_t(x) * std::size_t(layout.samplesPerPixel)];
        } else {
            const std::size_t bit = std::size_t(x) * bits;
            value = (unsigned(row[bit / 8]) >> (8 - bits - bit % 8)) & maxValue;
        }
        std::uint8_t* out = bgr + 3 * std::size_t(x);
        if (layout.kind == TiffKind::Palette) {
            out[0] = layout.palette[2][value];
            out[1] = layout.palette[1][value];
            out[2] = layout.palette[0][value];
        } else {
            if (layout.minIsWhite) value = maxValue - value;
            const auto grey = std::uint8_t(value * 255 / maxValue);
            out[0] = out[1] = out[2] = grey;
        }
    }
}

template <class Sample>
void invertGrey(Sample* samples, const TiffLayout& layout, int width, Sample maxValue) {
    for (int x = 0; x < width; ++x) {
        Sample& grey = samples[std::size_t(x) * std::size_t(layout.samplesPerPixel)];
        grey = Sample(maxValue - grey);
    }
}

}  // namespace

void convertTiffRow(std::uint8_t* row, const TiffLayout& layout, std::uint8_t* bgr, int width) {
    const SampleLayout samples{layout.samplesPerPixel, layout.kind == TiffKind::Rgb,
                               layout.alphaIndex, layout.premultiplied};
    if (layout.kind == TiffKind::Palette || layout.bits < 8) {
        convertPackedRow(row, layout, bgr, width);
    } else if (layout.bits == 8) {
        if (layout.minIsWhite) invertGrey<std::uint8_t>(row, layout, width, 255);
        convertRow(row, samples, bgr, width);
    } else {
        auto* wide = reinterpret_cast<std::uint16_t*>(row);
        if (layout.minIsWhite) invertGrey<std::uint16_t>(wide, layout, width, 65535);
        convertRow(wide, samples, bgr, width);
    }
}

}  // namespace greylab::formats::detail
