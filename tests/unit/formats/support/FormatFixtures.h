#pragma once
// Picture files for the format tests and the fuzzer's seeds, written by writers that share
// nothing with the decoders under test: PNG by hand over zlib, JPEG and TIFF through the
// libraries' writing side, PNM by hand. Beside each recipe, the pixels it must decode to,
// computed from the conversions' definitions.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace greylab::formats::test {

using Bytes = std::vector<std::uint8_t>;

// --- PNG ---------------------------------------------------------------------------------

struct PngRecipe {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
    // Row-major, channelsOf(colourType) values a pixel, each below 2^depth.
    std::vector<std::uint16_t> samples;
    std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE, when not empty
    Bytes transparency;                                // tRNS payload, when not empty
};

int channelsOf(int pngColourType);
Bytes buildPng(const PngRecipe& recipe);
// Blue, green, red rows as the definitions give them: samples scaled to 8 bits, palettes
// looked up, tRNS as alpha, alpha over white.
Bytes expectedPng(const PngRecipe& recipe);
// A PNG chunk with its length and CRC.
Bytes pngChunk(const std::string& type, const Bytes& payload);

// --- JPEG --------------------------------------------------------------------------------

struct JpegRecipe {
    int width = 0;
    int height = 0;
    int components = 3;  // 1 grey, 3 colour, 4 CMYK
    bool progressive = false;
    int quality = 90;
    Bytes app1;  // written as an APP1 segment when not empty
    // Further segments, (marker, payload), written after app1: comments, ICC, Adobe...
    std::vector<std::pair<int, Bytes>> markers;
    bool arithmetic = false;       // arithmetic coding instead of Huffman
    unsigned restartInterval = 0;  // MCUs between restart markers; 0: none
    int lumaSampling = 2;          // horizontal and vertical factor of the first component
    // Row-major samples, `components` a pixel (RGB order for colour).
    Bytes samples;
};

Bytes buildJpeg(const JpegRecipe& recipe);
// The library's own decode through its plain API, as blue, green, red rows.
Bytes plainJpegDecode(const Bytes& file, int& width, int& height);
// An APP1 payload ("Exif\0\0" and a one-entry TIFF structure) holding an orientation.
Bytes exifWithOrientation(int orientation, bool bigEndian);
// Rows turned as EXIF orientation `orientation` says: the upright picture's pixel (x, y)
// taken from the stored one by the standard's definition.
Bytes orientBgr(const Bytes& bgr, int width, int height, int orientation, int& uprightWidth,
                int& uprightHeight);

// --- TIFF --------------------------------------------------------------------------------

struct TiffRecipe {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int photometric = 2;  // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 6 YCbCr (JPEG only)
    int bits = 8;
    int samplesPerPixel = 3;
    int extraSample = -1;  // -1 none, else the ExtraSamples value of the last sample
    int compression = 1;   // TIFF compression tag value
    bool separatePlanes = false;
    std::uint32_t tileSize = 0;  // 0: strips
    std::uint32_t rowsPerStrip = 2;
    bool bigTiff = false;
    int predictor = 1;                   // 2: horizontal differencing (LZW, deflate)
    bool describedTags = false;          // software, dates, resolution, an ICC profile and the like
    int pages = 1;                       // the same picture again in further directories
    int sampleFormat = 1;                // 1 unsigned, 2 signed, 3 floating point
    int orientation = 0;                 // the Orientation tag (1 to 8), written when not 0
    std::vector<std::uint16_t> samples;  // row-major, samplesPerPixel a pixel
    std::vector<std::uint16_t> colourMap;  // 3 x 2^bits, red then green then blue
    // When not empty, every strip or tile in order, written as it stands (compressed
    // already) instead of the samples.
    std::vector<Bytes> rawBlocks;
};

Bytes buildTiff(const TiffRecipe& recipe);
// Every strip or tile of the first directory as the file stores it.
std::vector<Bytes> rawTiffBlocks(const Bytes& file);
Bytes expectedTiff(const TiffRecipe& recipe);
// libtiff's own decode through its RGBA interface, as blue, green, red rows (opaque
// pictures only: that interface premultiplies alpha).
Bytes plainTiffDecode(const Bytes& file);

// --- PNM ---------------------------------------------------------------------------------

// "P5"/"P6" header and samples (two bytes each, most significant first, above 255).
Bytes buildPnm(bool grey, int width, int height, int maxval,
               const std::vector<std::uint16_t>& samples);

// --- Shared ------------------------------------------------------------------------------

Bytes bytesOf(const std::string& text);
// zlib's compression at its best.
Bytes deflated(const Bytes& data);
Bytes bigEndian32(std::uint32_t value);

// A deterministic spread of sample values in 0..maxValue, with both ends included.
std::vector<std::uint16_t> sampleRamp(std::size_t count, std::uint32_t maxValue,
                                      std::uint32_t seed);
// The definitions the decoders must follow.
std::uint8_t narrow16(std::uint32_t v);
std::uint8_t overWhite8(std::uint32_t c, std::uint32_t a);
std::uint8_t overWhite16(std::uint64_t c, std::uint64_t a);
// Colour c under alpha a, both 0..maxval, laid over white and rounded once to 0..255.
std::uint8_t overWhiteAt(std::uint64_t c, std::uint64_t a, std::uint64_t maxval);

}  // namespace greylab::formats::test
