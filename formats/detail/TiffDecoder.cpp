/*
 * Decodes the first picture of an in-memory TIFF into blue, green, red rows handed to a RowSink.
 * decodeTiff opens the file through libtiff, checks the size, and has readLayout turn the tags
 * into a Layout or fail on a kind it cannot convert. BandReader then loads one strip or one row of
 * tiles at a time, joins separate planes, and passes each finished row to a callback that picks
 * the conversion by kind and depth. Layout is filled before BandReader is built, because the row
 * and buffer sizes come from it.
 */
#include "formats/detail/TiffDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "formats/PictureFormatError.h"
#include "formats/detail/SampleConversion.h"
#include "formats/detail/TiffIo.h"

namespace greylab::formats::detail {
namespace {

[[noreturn]] void fail(const std::string& reason) { failPicture(PictureFormat::Tiff, reason); }

// libtiff's own reason when it gave one, ours otherwise.
[[noreturn]] void failLibrary(const TiffMemory& memory, const std::string& fallback) {
    fail(memory.firstError.empty() ? fallback : memory.firstError);
}

enum class Kind { Grey, Palette, Rgb };

// What the first directory says about the samples, checked to be a kind we convert.
struct Layout {
    // Palette pictures and grey below 8 bits go through convertPackedRow; the other combinations
    // go to convertRow.
    Kind kind = Kind::Grey;
    int bits = 8;
    int samplesPerPixel = 1;
    bool separatePlanes = false;
    bool minIsWhite = false;
    // Counted in samples from the start of the pixel, as SampleLayout expects; -1 means the row is
    // converted as opaque.
    int alphaIndex = -1;
    bool premultiplied = false;
    std::array<std::array<std::uint8_t, 256>, 3> palette{};  // red, green, blue
};

// The tag must be one that libtiff returns as a single 16-bit value, since the variadic call
// writes through the pointer unchecked. A tag that is absent gives its TIFF default, or 0 where it
// has none.
std::uint16_t field16(TIFF* tiff, ttag_t tag) {
    std::uint16_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// Early writers stored 8-bit colour maps; libtiff's own reader tells them apart the same
// way, by no entry passing 255.
void readPalette(TIFF* tiff, Layout& layout) {
    std::uint16_t* maps[3] = {nullptr, nullptr, nullptr};
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2]))
        fail("a palette picture has no colour map");
    // One entry for each possible index, so 16 for 4 bits. checkBits has already held palette
    // pictures to 8 bits, which keeps this within the 256 entries of a palette table.
    const std::size_t entries = std::size_t{1} << layout.bits;
    bool eightBit = true;
    for (const std::uint16_t* map : maps)
        for (std::size_t i = 0; i < entries; ++i) eightBit = eightBit && map[i] <= 255;
    // The choice is made over all three maps together. In an 8-bit map 255 must stay 255; to8
    // would take it for a 16-bit value and give 97792 / 65535 = 1, leaving the picture almost
    // black.
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < entries; ++i)
            layout.palette[c][i] = eightBit ? std::uint8_t(maps[c][i]) : to8(maps[c][i]);
}

// Fewer than 8 bits only for one grey or palette sample a pixel; RGB at 8 or 16 only.
void checkBits(const Layout& layout) {
    const bool fewBits = layout.bits == 1 || layout.bits == 2 || layout.bits == 4;
    bool supported = layout.bits == 8;
    if (layout.kind == Kind::Grey) supported = supported || fewBits || layout.bits == 16;
    if (layout.kind == Kind::Palette) supported = supported || fewBits;
    if (layout.kind == Kind::Rgb) supported = supported || layout.bits == 16;
    // The unpacking in convertPackedRow counts on this: below 8 bits it finds pixel x at bit x *
    // bits, which holds only with one sample a pixel. Separate planes therefore have whole-byte
    // samples too.
    if (!supported || (fewBits && layout.samplesPerPixel != 1))
        fail(std::to_string(layout.bits) +
             " bits per sample are not supported for this kind of picture");
}

// The first extra sample is alpha when the file says so; any other extra sample is
// ignored, as viewers do.
void readAlpha(TIFF* tiff, int colourSamples, Layout& layout) {
    std::uint16_t extraCount = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    // extraTypes[0] is read only after these tests, so a count of 0 or a missing array never
    // reaches it. The last test makes sure the pixel really has a sample after its colours, or
    // alphaIndex would point into the next pixel.
    if (layout.kind == Kind::Palette || extraCount == 0 || extraTypes == nullptr ||
        layout.samplesPerPixel <= colourSamples)
        return;
    if (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA) {
        // Extra samples follow the colours, so alpha is at index 3 for RGB and 1 for grey.
        layout.alphaIndex = colourSamples;
        layout.premultiplied = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    }
}

Layout readLayout(TIFF* tiff) {
    Layout layout;
    layout.bits = field16(tiff, TIFFTAG_BITSPERSAMPLE);
    layout.samplesPerPixel = field16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    // With one sample a pixel both arrangements hold the same bytes, so such a file takes the
    // simpler path without interleaving.
    layout.separatePlanes =
        field16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE && layout.samplesPerPixel > 1;
    const std::uint16_t format = field16(tiff, TIFFTAG_SAMPLEFORMAT);
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID)
        fail("only unsigned integer samples are supported, not sample format " +
             std::to_string(format));
    const std::uint16_t compression = field16(tiff, TIFFTAG_COMPRESSION);
    if (!TIFFIsCODECConfigured(compression))
        fail("compression scheme " + std::to_string(compression) + " is not supported");

    std::uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        fail("the photometric interpretation is missing");
    int colourSamples = 1;
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
            layout.minIsWhite = true;
            [[fallthrough]];
        case PHOTOMETRIC_MINISBLACK:
            layout.kind = Kind::Grey;
            break;
        case PHOTOMETRIC_PALETTE:
            layout.kind = Kind::Palette;
            break;
        case PHOTOMETRIC_YCBCR:
            // Only JPEG-in-TIFF stores YCbCr in practice; libjpeg turns it to RGB.
            if (compression != COMPRESSION_JPEG || layout.separatePlanes)
                fail("YCbCr pictures are supported with JPEG compression only");
            // Must come before BandReader asks libtiff for scanline and tile sizes: this setting
            // changes them for subsampled YCbCr, and the buffers are sized for full RGB rows.
            if (!TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
                fail("cannot convert YCbCr to RGB");
            [[fallthrough]];
        case PHOTOMETRIC_RGB:
            layout.kind = Kind::Rgb;
            colourSamples = 3;
            break;
        default:
            fail("photometric interpretation " + std::to_string(photometric) + " is not supported");
    }
    if (layout.samplesPerPixel < colourSamples)
        fail(std::to_string(layout.samplesPerPixel) + " samples per pixel are too few");

    // This order matters: checkBits bounds the depth that readPalette shifts by, and both later
    // steps depend on the kind set in the switch.
    checkBits(layout);
    readAlpha(tiff, colourSamples, layout);
    if (layout.kind == Kind::Palette) readPalette(tiff, layout);
    return layout;
}

// Reads the picture band by band (a strip's or a row of tiles' height) into interleaved
// rows of the file's own samples, and converts each row as it completes.
class BandReader {
  public:
    BandReader(TIFF* tiff, const TiffMemory& memory, const Layout& layout, std::uint32_t width,
               std::uint32_t height, std::size_t maxMemory)
        : tiff_(tiff), memory_(memory), layout_(layout), width_(width), height_(height) {
        const std::uint64_t pixelBits =
            std::uint64_t(layout.bits) * std::uint64_t(layout.samplesPerPixel);
        // Rows are padded to a whole byte: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The
        // plane size below needs no rounding, because separate planes have 8 or 16 bits a sample.
        rowBytes_ = (std::uint64_t(width) * pixelBits + 7) / 8;
        planeRowBytes_ = layout.separatePlanes
                             ? std::uint64_t(width) * std::uint64_t(layout.bits) / 8
                             : rowBytes_;
        if (TIFFIsTiled(tiff)) {
            std::uint32_t tileWidth = 0;
            std::uint32_t tileHeight = 0;
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
            if (tileWidth == 0 || tileHeight == 0) fail("the tile size is missing");
            tileWidth_ = tileWidth;
            bandRows_ = tileHeight;
            tileBytes_ = TIFFTileSize64(tiff);
            tileRowBytes_ = TIFFTileRowSize64(tiff);
            // readTiles copies whole bytes, so a tile of packed samples has to end on a byte
            // boundary, and tileHeight rows of tileRowBytes_ have to fit in the tile buffer.
            if ((layout.bits < 8 &&
                 std::uint64_t(tileWidth) * std::uint64_t(layout.bits) % 8 != 0) ||
                tileRowBytes_ * tileHeight > tileBytes_)
                fail("the tile layout is inconsistent");
            if (tileBytes_ == 0 || tileBytes_ > maxMemory)
                fail("tiles of " + std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                     " pixels need more memory than the limit of " + std::to_string(maxMemory) +
                     " bytes");
        } else {
            std::uint32_t rowsPerStrip = 0;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            // A file without the tag gives the largest 32-bit value, meaning one strip for the
            // whole picture, which becomes height here. The lower bound of 1 keeps the loop in
            // read moving when the tag says 0.
            bandRows_ = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
            // readStrip decodes straight into the band, whose rows are found by multiples of
            // planeRowBytes_, so libtiff must use the same row size.
            if (TIFFScanlineSize64(tiff) != planeRowBytes_)
                fail("the strips' row size is inconsistent");
        }
        bandRows_ = std::min(bandRows_, height);
        const std::uint64_t planes =
            layout.separatePlanes ? std::uint64_t(layout.samplesPerPixel) : 1;
        // Separate planes need planeBand_ beside band_. It holds one plane and is never larger
        // than band_, so doubling covers both: 8-bit RGB 100 pixels wide needs 300 + 100 bytes a
        // row and is counted as 600. The tile buffer is held to the limit on its own, above.
        const std::uint64_t bandBytes = std::uint64_t(bandRows_) * rowBytes_ * (planes > 1 ? 2 : 1);
        if (bandBytes > maxMemory)
            fail("strips of " + std::to_string(bandRows_) +
                 " rows need more memory than the limit of " + std::to_string(maxMemory) +
                 " bytes");
        // 16-bit words so that wide samples are read through their own type.
        band_.resize(std::size_t((std::uint64_t(bandRows_) * rowBytes_ + 1) / 2));
        if (planes > 1) planeBand_.resize(std::size_t(bandRows_ * planeRowBytes_));
        if (tileBytes_ > 0) tile_.resize(std::size_t(tileBytes_));
    }

    // Calls rowDone(y, bytes) from the top row down. The bytes are writable, and the next band
    // overwrites them, so the callback must finish with a row before it returns.
    template <class RowDone>
    void read(RowDone rowDone) {
        const int planes = layout_.separatePlanes ? layout_.samplesPerPixel : 1;
        for (std::uint32_t top = 0; top < height_; top += bandRows_) {
            // The last band may be short: 100 rows in bands of 64 come as 64 and 36.
            const std::uint32_t rows = std::min(bandRows_, height_ - top);
            for (int plane = 0; plane < planes; ++plane) {
                std::uint8_t* target = planes > 1 ? planeBand_.data() : bandBytes();
                if (tileBytes_ > 0)
                    readTiles(top, rows, plane, target);
                else
                    readStrip(top, rows, plane, target);
                // planeBand_ is reused for the next plane, so this one has to be spread into band_
                // first; rows are complete only after the last plane.
                if (planes > 1) interleave(rows, plane);
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                rowDone(int(top + r), bandBytes() + r * rowBytes_);
        }
    }

  private:
    std::uint8_t* bandBytes() { return reinterpret_cast<std::uint8_t*>(band_.data()); }

    void readStrip(std::uint32_t top, std::uint32_t rows, int plane, std::uint8_t* target) {
        const std::uint32_t strip = TIFFComputeStrip(tiff_, top, std::uint16_t(plane));
        // Only the rows inside the picture are asked for, so a short last strip passes. libtiff
        // returns -1 on failure, which the comparison catches along with a short read.
        const tmsize_t wanted = tmsize_t(rows * planeRowBytes_);
        if (TIFFReadEncodedStrip(tiff_, strip, target, wanted) < wanted)
            failLibrary(memory_, "strip " + std::to_string(strip) + " is truncated or damaged");
    }

    void readTiles(std::uint32_t top, std::uint32_t rows, int plane, std::uint8_t* target) {
        const std::uint64_t pixelBits =
            std::uint64_t(layout_.bits) *
            std::uint64_t(layout_.separatePlanes ? 1 : layout_.samplesPerPixel);
        for (std::uint32_t left = 0; left < width_; left += tileWidth_) {
            const std::uint32_t tile = TIFFComputeTile(tiff_, left, top, 0, std::uint16_t(plane));
            // Tiles at the right and bottom edges are stored at full size, so a whole tile is
            // required even where part of it lies outside the picture.
            if (TIFFReadEncodedTile(tiff_, tile, tile_.data(), tmsize_t(tileBytes_)) <
                tmsize_t(tileBytes_))
                failLibrary(memory_, "tile " + std::to_string(tile) + " is truncated or damaged");
            // Tile widths are multiples of 16, so a tile's first pixel starts a byte.
            const std::uint64_t offset = std::uint64_t(left) * pixelBits / 8;
            const std::uint64_t columns = std::min<std::uint64_t>(tileWidth_, width_ - left);
            // Leaves out a tile's padding beyond the right edge. For 8-bit grey 100 pixels wide
            // with tiles of 64, the second tile has offset 64 and 36 columns, so 36 bytes are
            // copied to each row.
            const std::uint64_t bytes =
                std::min((columns * pixelBits + 7) / 8, planeRowBytes_ - offset);
            for (std::uint32_t r = 0; r < rows; ++r)
                std::copy_n(tile_.data() + r * tileRowBytes_, bytes,
                            target + r * planeRowBytes_ + offset);
        }
    }

    void interleave(std::uint32_t rows, int plane) {
        // Plane p fills sample p of each pixel. In 16-bit RGB a sample is 2 bytes and a pixel 6,
        // so plane 1 puts pixel 3 at byte 3 * 6 + 2 = 20 of the row.
        const std::size_t sampleBytes = std::size_t(layout_.bits / 8);
        const std::size_t pixelBytes = sampleBytes * std::size_t(layout_.samplesPerPixel);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* from = planeBand_.data() + r * planeRowBytes_;
            std::uint8_t* to = bandBytes() + r * rowBytes_ + std::size_t(plane) * sampleBytes;
            for (std::uint32_t x = 0; x < width_; ++x)
                std::copy_n(from + x * sampleBytes, sampleBytes, to + x * pixelBytes);
        }
    }

    TIFF* tiff_;
    // Held by reference, like the layout below, so both must outlive the reader.
    const TiffMemory& memory_;
    const Layout& layout_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t planeRowBytes_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint32_t tileWidth_ = 0;
    // Stays 0 for a picture in strips, which is how read chooses between readTiles and readStrip.
    std::uint64_t tileBytes_ = 0;
    std::uint64_t tileRowBytes_ = 0;
    std::vector<std::uint16_t> band_;
    std::vector<std::uint8_t> planeBand_;
    std::vector<std::uint8_t> tile_;
};

// Palette indices of any depth and grey of fewer than 8 bits: one packed sample a pixel,
// looked up or stretched to 0..255 (8-bit grey goes the shared conversion's faster way).
void convertPackedRow(const std::uint8_t* row, const Layout& layout, std::uint8_t* bgr, int width) {
    const unsigned bits = unsigned(layout.bits);
    const unsigned maxValue = (1u << bits) - 1;
    for (int x = 0; x < width; ++x) {
        unsigned value = 0;
        if (bits == 8) {
            value = row[std::size_t(x) * std::size_t(layout.samplesPerPixel)];
        } else {
            const std::size_t bit = std::size_t(x) * bits;
            // The first pixel is in the highest bits. With 2 bits, pixel 5 starts at bit 10, which
            // is byte 1 shifted right by 8 - 2 - 2 = 4 and masked with 3.
            value = (unsigned(row[bit / 8]) >> (8 - bits - bit % 8)) & maxValue;
        }
        std::uint8_t* out = bgr + 3 * std::size_t(x);
        if (layout.kind == Kind::Palette) {
            out[0] = layout.palette[2][value];
            out[1] = layout.palette[1][value];
            out[2] = layout.palette[0][value];
        } else {
            if (layout.minIsWhite) value = maxValue - value;
            // The division is exact, as 255 is a multiple of 1, 3 and 15: a 2-bit value of 1
            // becomes 85, or 170 when 0 means white and it was first turned into 2.
            const auto grey = std::uint8_t(value * 255 / maxValue);
            out[0] = out[1] = out[2] = grey;
        }
    }
}

template <class Sample>
void invertGrey(Sample* samples, const Layout& layout, int width, Sample maxValue) {
    for (int x = 0; x < width; ++x) {
        // Steps over whole pixels and changes the first sample alone, so an alpha sample keeps its
        // value.
        Sample& grey = samples[std::size_t(x) * std::size_t(layout.samplesPerPixel)];
        grey = Sample(maxValue - grey);
    }
}

}  // namespace

PictureInfo decodeTiff(std::span<const std::uint8_t> file, RowSink& sink,
                       const DecodeOptions& options) {
    // Declared before the handle, so it is destroyed after it; the open file reads from this
    // object and leaves its first error here.
    TiffMemory memory;
    memory.readable = file;
    const TiffHandle tiff = openTiff(memory, "rm", options.maxWorkingMemory);
    if (!tiff) failLibrary(memory, "file is damaged");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        fail("the picture's size is missing");
    checkPictureSize(PictureFormat::Tiff, width, height, options);
    const Layout layout = readLayout(tiff.get());
    BandReader reader(tiff.get(), memory, layout, width, height, options.maxWorkingMemory);

    PictureInfo info;
    info.format = PictureFormat::Tiff;
    info.width = int(width);
    info.height = int(height);
    info.sourceGrey = layout.kind == Kind::Grey;
    // Called once the layout and memory checks have passed, so an unsupported picture fails before
    // the sink hears of it. Damaged strips or tiles show up later, when some rows may already have
    // been delivered.
    sink.start(info);

    const SampleLayout samples{layout.samplesPerPixel, layout.kind == Kind::Rgb, layout.alphaIndex,
                               layout.premultiplied};
    reader.read([&](int y, std::uint8_t* row) {
        std::uint8_t* bgr = sink.row(y);
        if (layout.kind == Kind::Palette || layout.bits < 8) {
            convertPackedRow(row, layout, bgr, info.width);
        } else if (layout.bits == 8) {
            if (layout.minIsWhite) invertGrey<std::uint8_t>(row, layout, info.width, 255);
            convertRow(row, samples, bgr, info.width);
        } else {
            // The row lies in band_, which is made of 16-bit words, and a row of 16-bit samples
            // has an even number of bytes, so it starts on a word boundary. libtiff has already
            // put the samples in the machine's byte order.
            auto* wide = reinterpret_cast<std::uint16_t*>(row);
            if (layout.minIsWhite) invertGrey<std::uint16_t>(wide, layout, info.width, 65535);
            convertRow(wide, samples, bgr, info.width);
        }
    });
    return info;
}

}  // namespace greylab::formats::detail
