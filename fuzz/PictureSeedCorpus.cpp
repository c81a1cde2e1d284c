// Writes the picture fuzzer's seed corpus: one small file for each kind the decoders read
// (PNG colour types and depths, Adam7; baseline, progressive and turned JPEG; TIFF kinds,
// layouts and compressions; every PNM kind; WebP, HEIF, GIF and JPEG XL, in LibrarySeeds), and for
// each chunk, marker and tag kind a file may carry besides its pixels, into the folder given. Those
// are where a library allocates what a file declares: the fuzzer needs them to reach that code.

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// jpeglib.h uses size_t and FILE without including their headers: it must come after them.
#include <jpeglib.h>

#include "FormatFixtures.h"
#include "LibrarySeeds.h"

namespace {

namespace test = greylab::formats::test;
using test::bigEndian32;
using test::Bytes;
using test::bytesOf;
using test::deflated;

// ofstream creates no directories, so the folder must exist, and a file of the same name is
// replaced, so seed names must differ within a run.
void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Pairs each colour type with the depths PNG allows for it, 15 pairs, and writes each plain and
// interlaced: 30 files. At 5 by 3 pixels, packed rows end inside a byte (five 1-bit samples take 5
// bits), and Adam7's third pass, which starts at row 4 counting from 0, has no pixels.
void writePngSeeds(const std::string& folder) {
    struct Kind {
        int colourType;
        std::vector<int> depths;
    };
    const Kind kinds[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const Kind& kind : kinds)
        for (int depth : kind.depths)
            for (bool interlaced : {false, true}) {
                test::PngRecipe recipe;
                recipe.width = 5;
                recipe.height = 3;
                recipe.depth = depth;
                recipe.colourType = kind.colourType;
                recipe.interlaced = interlaced;
                const std::size_t channels = std::size_t(test::channelsOf(kind.colourType));
                // Palette samples are indices and must stop at 1, the last of the two entries set
                // below; the other kinds use their full range, such as 65535 for depth 16.
                const std::uint32_t maxValue = kind.colourType == 3 ? 1 : (1u << depth) - 1;
                recipe.samples = test::sampleRamp(15 * channels, maxValue, std::uint32_t(depth));
                if (kind.colourType == 3) {
                    recipe.palette = {{10, 20, 30}, {200, 100, 0}};
                    // One alpha byte covers the first palette entry alone; PNG takes entries
                    // without one as opaque.
                    recipe.transparency = {128};
                }
                // For grey, the transparent value is one sample in two bytes whatever the depth,
                // here 0. PNG forbids tRNS for types 4 and 6, which have an alpha channel.
                if (kind.colourType == 0) recipe.transparency = {0, 0};
                save(folder,
                     "png-" + std::to_string(kind.colourType) + "-" + std::to_string(depth) +
                         (interlaced ? "-adam7" : "") + ".png",
                     test::buildPng(recipe));
            }
}

// Writes eight files: grey or colour, baseline or progressive, upright or turned. Neither 12 nor 9
// is a multiple of 8, so the right and lower edges hold partial blocks. Orientation 6 is a quarter
// turn, so the picture shows as 9 by 12.
void writeJpegSeeds(const std::string& folder) {
    for (int components : {1, 3})
        for (bool progressive : {false, true})
            for (int orientation : {1, 6}) {
                test::JpegRecipe recipe;
                recipe.width = 12;
                recipe.height = 9;
                recipe.components = components;
                recipe.progressive = progressive;
                // Orientation 1 is the upright default, so those files need no APP1 segment.
                if (orientation != 1)
                    recipe.app1 = test::exifWithOrientation(orientation, components == 3);
                const auto samples = test::sampleRamp(std::size_t(12 * 9 * components), 255, 3);
                recipe.samples.assign(samples.begin(), samples.end());
                save(folder,
                     "jpeg-" + std::to_string(components) + (progressive ? "-progressive" : "") +
                         "-o" + std::to_string(orientation) + ".jpg",
                     test::buildJpeg(recipe));
            }
}

// Writes one file for each table row. At 18 by 17 pixels, 16-pixel tiles form a grid of two by
// two, of which three reach outside the picture.
void writeTiffSeeds(const std::string& folder) {
    // An extraSample of -1 stands for no extra channel, and a tileSize of 0 for strips.
    struct Kind {
        const char* name;
        int photometric, bits, samplesPerPixel, extraSample, compression;
        std::uint32_t tileSize;
        bool separatePlanes;
    };
    const Kind kinds[] = {
        {"grey1", PHOTOMETRIC_MINISWHITE, 1, 1, -1, COMPRESSION_PACKBITS, 0, false},
        {"grey8", PHOTOMETRIC_MINISBLACK, 8, 1, -1, COMPRESSION_NONE, 0, false},
        {"grey16-deflate", PHOTOMETRIC_MINISBLACK, 16, 1, -1, COMPRESSION_ADOBE_DEFLATE, 0, false},
        {"palette4-lzw", PHOTOMETRIC_PALETTE, 4, 1, -1, COMPRESSION_LZW, 0, false},
        {"rgb8-tiles", PHOTOMETRIC_RGB, 8, 3, -1, COMPRESSION_NONE, 16, false},
        {"rgba8-planes", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, COMPRESSION_LZW, 0, true},
        {"rgba16-premultiplied", PHOTOMETRIC_RGB, 16, 4, EXTRASAMPLE_ASSOCALPHA, COMPRESSION_NONE,
         0, false},
        {"ycbcr-jpeg", PHOTOMETRIC_YCBCR, 8, 3, -1, COMPRESSION_JPEG, 16, false},
    };
    for (const Kind& kind : kinds) {
        test::TiffRecipe recipe;
        recipe.width = 18;
        recipe.height = 17;
        recipe.photometric = kind.photometric;
        recipe.bits = kind.bits;
        recipe.samplesPerPixel = kind.samplesPerPixel;
        recipe.extraSample = kind.extraSample;
        recipe.compression = kind.compression;
        recipe.tileSize = kind.tileSize;
        recipe.separatePlanes = kind.separatePlanes;
        // JPEG codes blocks of 8 lines, or 16 where chroma is halved vertically, and libtiff wants
        // strip heights to be a multiple of that. The others get 5, which cuts 17 rows into strips
        // of 5, 5, 5 and 2.
        recipe.rowsPerStrip = kind.compression == COMPRESSION_JPEG ? 16 : 5;
        // Premultiplied colour may not exceed its alpha, which a free ramp could break; a maximum
        // of 0 makes both 0 and keeps the rule. The other kinds run to the top of their depth,
        // such as 15 for 4 bits.
        recipe.samples = test::sampleRamp(
            18 * 17 * std::size_t(kind.samplesPerPixel),
            kind.extraSample == EXTRASAMPLE_ASSOCALPHA ? 0 : (1u << kind.bits) - 1, 5);
        if (kind.photometric == PHOTOMETRIC_PALETTE) {
            // A TIFF colour map has 2^bits entries for each of red, green and blue: 3 * 16 = 48
            // values for the 4-bit kind, the only palette row in the table.
            const auto map = test::sampleRamp(3 * 16, 65535, 8);
            recipe.colourMap.assign(map.begin(), map.end());
        }
        // libtiff can be built without JPEG; this kind is then left out and the rest are still
        // written.
        if (kind.compression == COMPRESSION_JPEG && !TIFFIsCODECConfigured(COMPRESSION_JPEG))
            continue;
        save(folder, std::string("tiff-") + kind.name + ".tif", test::buildTiff(recipe));
    }
}

// Maxval 255 gives one-byte samples and 65535 two-byte ones; 100 fits a byte but means full white
// at 100, so a reader has to scale.
void writePnmSeeds(const std::string& folder) {
    for (bool grey : {true, false})
        for (int maxval : {255, 65535, 100}) {
            const auto samples =
                test::sampleRamp(std::size_t(4 * 3 * (grey ? 1 : 3)), std::uint32_t(maxval), 9);
            save(folder, std::string(grey ? "pgm-" : "ppm-") + std::to_string(maxval) + ".pnm",
                 test::buildPnm(grey, 4, 3, maxval, samples));
        }
}

// A literal with the zero bytes it holds.
template <std::size_t N>
std::string raw(const char (&text)[N]) {
    // N counts the literal's terminator, so one is taken off: raw("Title\0\0") gives 7 bytes,
    // where std::string(text) would stop after 5.
    return std::string(text, N - 1);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The small picture with `chunk` between its header and its data (the header is the
// signature and the 25 bytes of IHDR).
Bytes pngWith(const Bytes& png, const Bytes& chunk) {
    // The 25 bytes are 4 of length, 4 of type, 13 of data and 4 of checksum. `png` must hold at
    // least these 33 bytes, or the iterators would pass its end.
    constexpr std::ptrdiff_t kAfterHeader = 8 + 25;
    Bytes out(png.begin(), png.begin() + kAfterHeader);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + kAfterHeader, png.end());
    return out;
}

// A chunk that declares `length` bytes and holds `payload`: what a damaged or hostile
// file carries.
Bytes lyingChunk(const std::string& type, std::uint32_t length, const Bytes& payload) {
    // Only the four big-endian length bytes at the front are overwritten. The PNG checksum covers
    // type and data but not the length, so it still matches the payload.
    Bytes chunk = test::pngChunk(type, payload);
    const Bytes declared = bigEndian32(length);
    std::copy(declared.begin(), declared.end(), chunk.begin());
    return chunk;
}

// Builds one palette picture and writes a copy for each chunk, so the files differ only in what is
// inserted. Depth 2 allows indices 0 to 3, which matches the four palette entries and the ramp's
// maximum.
void writePngChunkSeeds(const std::string& folder) {
    test::PngRecipe recipe;
    recipe.width = 4;
    recipe.height = 3;
    recipe.colourType = 3;
    recipe.depth = 2;
    recipe.palette = {{10, 20, 30}, {200, 100, 0}, {0, 0, 255}, {9, 9, 9}};
    recipe.samples = test::sampleRamp(12, 3, 4);
    const Bytes png = test::buildPng(recipe);
    const Bytes icc(200, 3);
    // In zTXt and iCCP the first zero ends the name and the second is compression method 0; the
    // second iTXt sets its compression flag to 1 before the deflated text. Literals are split
    // where a digit follows an escape, as in "\0" "1.0", because "\01" would be read as one octal
    // escape.
    const std::pair<std::string, Bytes> chunks[] = {
        {"tEXt", bytesOf(raw("Comment\0a seed"))},
        {"zTXt", bytesOf(raw("Title\0\0")) + deflated(bytesOf("compressed words"))},
        {"iTXt", bytesOf(raw("Author\0\0\0en\0Author\0someone"))},
        {"iTXt", bytesOf(raw("Note\0\1\0\0\0")) + deflated(bytesOf("packed"))},
        {"iCCP", bytesOf(raw("profile\0\0")) + deflated(icc)},
        {"gAMA", bigEndian32(45455)},
        {"cHRM", Bytes(32, 1)},
        {"sRGB", {0}},
        {"sBIT", {8, 8, 8}},
        {"bKGD", {2}},
        {"hIST", {0, 1, 0, 2, 0, 3, 0, 4}},
        {"tRNS", {0, 128, 255}},
        {"pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}},
        {"sPLT", bytesOf(raw("suggested\0\x08")) + Bytes{1, 2, 3, 255, 0, 7}},
        {"tIME", {7, 232, 1, 2, 3, 4, 5}},
        {"oFFs", {0, 0, 0, 1, 0, 0, 0, 2, 0}},
        {"pCAL", bytesOf(raw("cal\0\0\0\0\0\0\0\0\x0A\0\x01m\0"
                             "1.0"))},
        {"sCAL", bytesOf(raw("\x01"
                             "1.5\0"
                             "2.5"))},
        {"eXIf", test::exifWithOrientation(6, true)},
        {"prVt", bytesOf("a private chunk kind")},
    };
    // iTXt appears twice, so the running number keeps its files apart, as png-chunk-2-iTXt.png and
    // png-chunk-3-iTXt.png.
    int n = 0;
    for (const auto& [type, payload] : chunks)
        save(folder, "png-chunk-" + std::to_string(n++) + "-" + type + ".png",
             pngWith(png, test::pngChunk(type, payload)));
    // Chunks whose declared length runs far past the end of the file.
    for (const char* type : {"zTXt", "tEXt", "iTXt", "iCCP", "sPLT", "prVt", "IDAT"})
        save(folder, std::string("png-long-") + type + ".png",
             pngWith(png, lyingChunk(type, 0x3FFFFFFF, bytesOf("ky{"))));
}

// Writes files with one extra marker each, then coding variants, then a cut-off file. Each starts
// from a new recipe, so no setting carries over to the next.
void writeJpegMarkerSeeds(const std::string& folder) {
    const auto recipeOf = [](int components) {
        test::JpegRecipe recipe;
        recipe.width = 20;
        recipe.height = 18;
        recipe.components = components;
        const auto samples = test::sampleRamp(std::size_t(20 * 18 * components), 255, 7);
        recipe.samples.assign(samples.begin(), samples.end());
        return recipe;
    };
    // The ICC payload numbers itself as piece 1 of 1. The two APP14 payloads differ only in the
    // last byte, the colour transform flag: 0 declares components stored without a transform, 1
    // declares YCbCr, and a decoder may choose its colour conversion by it.
    const std::pair<int, Bytes> markers[] = {
        {JPEG_COM, bytesOf("a comment")},
        {JPEG_APP0 + 2, bytesOf(raw("ICC_PROFILE\0\x01\x01")) + Bytes(128, 5)},
        {JPEG_APP0 + 13, bytesOf(raw("Photoshop 3.0\0"
                                     "8BIM\x04\x04\0\0\0\0\0\0"))},
        {JPEG_APP0 + 14, bytesOf("Adobe") + Bytes{0, 100, 0, 0, 0, 0, 0}},
        {JPEG_APP0 + 14, bytesOf("Adobe") + Bytes{0, 100, 0, 0, 0, 0, 1}},
        {JPEG_APP0 + 15, Bytes(300, 0xAB)},
    };
    int n = 0;
    for (const auto& [marker, payload] : markers) {
        test::JpegRecipe recipe = recipeOf(3);
        recipe.markers.emplace_back(marker, payload);
        save(folder, "jpeg-marker-" + std::to_string(n++) + ".jpg", test::buildJpeg(recipe));
    }
    for (bool progressive : {false, true}) {
        const std::string kind = progressive ? "progressive" : "baseline";
        test::JpegRecipe restarts = recipeOf(3);
        restarts.progressive = progressive;
        restarts.restartInterval = 1;
        save(folder, "jpeg-restarts-" + kind + ".jpg", test::buildJpeg(restarts));
        test::JpegRecipe arithmetic = recipeOf(1);
        arithmetic.progressive = progressive;
        arithmetic.arithmetic = true;
        save(folder, "jpeg-arithmetic-" + kind + ".jpg", test::buildJpeg(arithmetic));
        test::JpegRecipe full = recipeOf(3);
        full.progressive = progressive;
        // Luma sampled at 1, the same as chroma, leaves chroma at full resolution, hence 444 in
        // the name.
        full.lumaSampling = 1;
        save(folder, "jpeg-444-" + kind + ".jpg", test::buildJpeg(full));
    }
    // A segment whose length runs past the end of the file.
    const Bytes whole = test::buildJpeg(recipeOf(1));
    // Keeps only the start-of-image marker. The APP1 header added next declares 0xFFF0 = 65520
    // bytes, a count that includes its own two, but just 6 bytes follow it.
    Bytes cut(whole.begin(), whole.begin() + 2);
    cut = cut + Bytes{0xFF, 0xE1, 0xFF, 0xF0} + bytesOf(raw("Exif\0\0"));
    save(folder, "jpeg-long-app1.jpg", cut);
}

// Collects named recipes, then writes those whose codec the linked libtiff has, so the number of
// files depends on the build. At 19 by 9 pixels, strips of 4 rows come out as 4, 4 and 1, and a
// 1-bit row ends inside its third byte.
void writeTiffTagSeeds(const std::string& folder) {
    const auto recipeOf = [](int photometric, int bits, int samplesPerPixel, int compression) {
        test::TiffRecipe recipe;
        recipe.width = 19;
        recipe.height = 9;
        recipe.photometric = photometric;
        recipe.bits = bits;
        recipe.samplesPerPixel = samplesPerPixel;
        recipe.compression = compression;
        recipe.rowsPerStrip = 4;
        recipe.samples = test::sampleRamp(19 * 9 * std::size_t(samplesPerPixel), (1u << bits) - 1,
                                          std::uint32_t(compression));
        return recipe;
    };
    struct Seed {
        const char* name;
        test::TiffRecipe recipe;
    };
    std::vector<Seed> seeds;
    test::TiffRecipe described = recipeOf(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_NONE);
    described.describedTags = true;
    seeds.push_back({"described", described});
    test::TiffRecipe big = recipeOf(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_LZW);
    big.bigTiff = true;
    seeds.push_back({"bigtiff", big});
    test::TiffRecipe bigTiles = recipeOf(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_ADOBE_DEFLATE);
    bigTiles.bigTiff = true;
    bigTiles.tileSize = 16;
    seeds.push_back({"bigtiff-tiles", bigTiles});
    for (int compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
        test::TiffRecipe predicted = recipeOf(PHOTOMETRIC_RGB, 8, 3, compression);
        // The horizontal predictor stores each sample as its difference from the same channel of
        // the pixel to the left, which a reader must add up again after decompression.
        predicted.predictor = PREDICTOR_HORIZONTAL;
        seeds.push_back(
            {compression == COMPRESSION_LZW ? "lzw-predictor" : "deflate-predictor", predicted});
    }
    test::TiffRecipe pages = recipeOf(PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_PACKBITS);
    pages.pages = 2;
    seeds.push_back({"two-pages", pages});
    // The fax codes describe runs of black and white, so they need a single 1-bit sample per
    // pixel.
    seeds.push_back({"fax3", recipeOf(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX3)});
    seeds.push_back({"fax4", recipeOf(PHOTOMETRIC_MINISWHITE, 1, 1, COMPRESSION_CCITTFAX4)});
    seeds.push_back({"zstd", recipeOf(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_ZSTD)});
    seeds.push_back({"lzma", recipeOf(PHOTOMETRIC_MINISBLACK, 16, 1, COMPRESSION_LZMA)});
    // libtiff's WebP codec takes 8-bit samples in threes or fours, so a grey recipe would not do
    // here.
    seeds.push_back({"webp", recipeOf(PHOTOMETRIC_RGB, 8, 3, COMPRESSION_WEBP)});
    for (const Seed& seed : seeds) {
        if (!TIFFIsCODECConfigured(std::uint16_t(seed.recipe.compression))) continue;
        save(folder, std::string("tiff-tags-") + seed.name + ".tif", test::buildTiff(seed.recipe));
    }
}

void writePnmKindSeeds(const std::string& folder) {
    // P1 digits need no spaces: the 15 bits for 5 by 3 pixels run across line breaks and a
    // comment, so the second row is 0 and then 1010. P4 pads each row to whole bytes: 10 pixels
    // take two, with the low 6 bits of the second unused. two.pgm holds two pictures of one pixel
    // back to back, with pixel bytes A and B. Texts with zero bytes must go through `raw`, or they
    // would end early.
    const std::pair<const char*, std::string> files[] = {
        {"p1.pbm", "P1\n# plain\n5 3\n10101 0\n1010\n11#x\n100\n"},
        {"p2.pgm", "P2 4 2 15\n0 3 7 15\n# mid\n1 2\n4 8\n"},
        {"p3.ppm", "P3\n2 2\n1000\n0 500 1000 1 2 3\n999 0 7 # c\n4 5 6\n"},
        {"p4.pbm", raw("P4\n10 2\n\xA5\xC0\x5A\x40")},
        {"p7-grey.pam",
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\nAB"},
        {"p7-rgba.pam",
         raw("P7\n# rgba\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
             "\x10\x20\x30\x80\xFF\x00\x00\x00")},
        {"p7-rgba16.pam", raw("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\n"
                              "TUPLTYPE RGB_ALPHA\nENDHDR\n\x12\x34\x56\x78\x9A\xBC\x80\x00")},
        {"p7-grey-alpha.pam", raw("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 3\n"
                                  "TUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x01\x02\x03\x00")},
        {"p7-bw.pam", raw("P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\n"
                          "TUPLTYPE BLACKANDWHITE\nENDHDR\n\x01\x00\x01")},
        {"two.pgm", raw("P5\n1 1\n255\nAP5\n1 1\n255\nB")},
    };
    for (const auto& [name, text] : files) save(folder, std::string("pnm-") + name, bytesOf(text));
}

}  // namespace

// Needs exactly one argument, the folder, and returns 2 otherwise. The writers share no state but
// the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    writePngSeeds(folder);
    writeJpegSeeds(folder);
    writeTiffSeeds(folder);
    writePnmSeeds(folder);
    writePngChunkSeeds(folder);
    writeJpegMarkerSeeds(folder);
    writeTiffTagSeeds(folder);
    writePnmKindSeeds(folder);
    greylab::fuzz::writeLibrarySeeds(folder);
    return 0;
}
