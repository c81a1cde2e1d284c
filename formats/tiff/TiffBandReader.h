#pragma once
// A TIFF picture read band by band (a strip's or a row of tiles' height) into interleaved
// rows of the file's own samples, and each row converted to blue, green, red: what the
// whole-picture decoder and the row reader both do, from memory or from a file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "formats/DecodeOptions.h"
#include "formats/RowSink.h"
#include "formats/detail/SpillFile.h"
#include "formats/tiff/TiffLayout.h"
#include "formats/tiff/TiffSession.h"
#include "pixels/LargeBuffer.h"

namespace greylab::formats::detail {

// An open file and the allocation limit libtiff was given. While only the directory is
// read, the limit is the file's length: every array a directory declares lies in the file.
struct TiffSession {
    TiffMemory memory;
    TiffHandle tiff;
    std::size_t allocationLimit = 0;
    bool limitIsFileLength = false;
};

// Opens (or opens again) the file `memory` describes for reading; fails as libtiff's
// failure in our words.
void openTiffSession(TiffSession& session, const TiffMemory& source, std::size_t limit,
                     bool limitIsFileLength);

// libtiff's failure in our words: reading past the end is truncation, a refused block
// either a directory claiming more than the file holds or a picture beyond the limit, and
// anything else damage (`what`).
[[noreturn]] void failTiffLibrary(const TiffSession& session, const std::string& what);

// The first picture of a file, ready to be read band by band: the session opened again
// with the allowance the picture justifies, its size checked (upright), its layout and
// orientation read. Held in place: libtiff and the band reader keep its address.
struct OpenedTiff {
    TiffSession session;
    TiffLayout layout;
    std::uint32_t width = 0;  // as stored
    std::uint32_t height = 0;
    int orientation = 1;  // the Orientation tag, 1 to 8 (EXIF's values)
    // The picture as stored.
    PictureInfo info() const;
};

// Fails as decodeTiff does, in the same order, before any band is allocated.
void openTiffPicture(OpenedTiff& tiff, const TiffMemory& source, const DecodeOptions& options);

// Constructing one checks the layout and what the file can justify, and allocates nothing.
class TiffBandReader {
  public:
    TiffBandReader(const TiffSession& session, const TiffLayout& layout, std::uint32_t width,
                   std::uint32_t height, std::size_t maxMemory);
    TiffBandReader(const TiffBandReader&) = delete;
    TiffBandReader& operator=(const TiffBandReader&) = delete;
    ~TiffBandReader();

    // The bytes the whole picture takes as stored, once decoded.
    std::uint64_t pictureBytes() const { return std::uint64_t(height_) * rowBytes_; }
    // The memory a band holds while it is read.
    std::uint64_t bandMemory() const;

    // For a row reader: each row of tiles is decoded once, tile by tile, into a temporary
    // file without a name, and read back in bands of at most `maxBand` bytes (a row at
    // least), so that only such a band and one tile are held, however wide the picture.
    // False, with nothing changed, for strips and for tiles in separate planes.
    bool bandTileRowsThroughSpill(std::uint64_t maxBand);

    // From now on the bands come from the last up to the first (each band's rows still top
    // to bottom), for a picture stored upside down.
    void fromTheBottom();
    // Decodes the next band; the count of its rows, 0 after the last band.
    std::uint32_t readBand();
    // Row r of the band last read, in the file's samples (16-bit ones in host order).
    std::uint8_t* bandRow(std::uint32_t r) { return bandBytes() + r * rowBytes_; }

  private:
    // A block a codec decodes into (see forDecoding in the source).
    struct DecodeTarget {
        LargeBuffer block;
        bool decodedInto = false;
        void allocate(std::size_t bytes);
        // The block, every byte 0, for the next decoding.
        std::uint8_t* forDecoding();
    };

    struct Band {
        std::uint32_t top;
        std::uint32_t rows;
    };

    std::uint8_t* bandBytes() { return band_.block.data(); }
    Band bandHolding(std::uint32_t row) const;
    void readHeldBand(const Band& band);
    void planTiles(std::size_t maxMemory);
    void planStrips();
    void allocate(bool planes);
    void checkStrile(std::uint32_t strile, std::uint64_t decodedBytes) const;
    void readStrip(std::uint32_t top, std::uint32_t rows, int plane, DecodeTarget& target);
    void readTiles(std::uint32_t top, std::uint32_t rows, int plane, std::uint8_t* target);
    void readTile(std::uint32_t left, std::uint32_t top, int plane);
    void copyTileRows(std::uint32_t left, std::uint32_t rows, std::uint8_t* target) const;
    void readSpilledBand(const Band& band);
    void spillTileRow(std::uint32_t top);
    void interleave(std::uint32_t rows, int plane);

    const TiffSession& session_;
    TIFF* tiff_;
    const TiffLayout& layout_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::uint64_t rowBytes_ = 0;
    std::uint64_t planeRowBytes_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint32_t rowsGiven_ = 0;
    bool bottomUp_ = false;
    std::uint32_t tileWidth_ = 0;
    std::uint32_t tileHeight_ = 0;
    std::uint64_t tileBytes_ = 0;
    std::uint64_t tileRowBytes_ = 0;
    std::uint64_t ratio_ = 0;
    DecodeTarget band_;
    DecodeTarget planeBand_;
    DecodeTarget tile_;
    std::unique_ptr<SpillFile> spill_;           // the current row of tiles, tile after tile
    std::uint32_t spilledTileTop_ = UINT32_MAX;  // the top row of the one in spill_
};

// One row of the file's samples to blue, green, red; a min-is-white row is inverted in
// place first.
void convertTiffRow(std::uint8_t* row, const TiffLayout& layout, std::uint8_t* bgr, int width);

}  // namespace greylab::formats::detail
