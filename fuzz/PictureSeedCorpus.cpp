// Writes the picture fuzzer's seed corpus: one small file for each kind the decoders read
// (PNG colour types and depths, Adam7; baseline, progressive and turned JPEG; TIFF kinds,
// layouts and compressions; PNM at several maxvals), into the folder given.

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FormatFixtures.h"

namespace {

namespace test = greylab::formats::test;
using test::Bytes;

void save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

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
                const std::uint32_t maxValue = kind.colourType == 3 ? 1 : (1u << depth) - 1;
                recipe.samples = test::sampleRamp(15 * channels, maxValue, std::uint32_t(depth));
                if (kind.colourType == 3) {
                    recipe.palette = {{10, 20, 30}, {200, 100, 0}};
                    recipe.transparency = {128};
                }
                if (kind.colourType == 0) recipe.transparency = {0, 0};
                save(folder,
                     "png-" + std::to_string(kind.colourType) + "-" + std::to_string(depth) +
                         (interlaced ? "-adam7" : "") + ".png",
                     test::buildPng(recipe));
            }
}

void writeJpegSeeds(const std::string& folder) {
    for (int components : {1, 3})
        for (bool progressive : {false, true})
            for (int orientation : {1, 6}) {
                test::JpegRecipe recipe;
                recipe.width = 12;
                recipe.height = 9;
                recipe.components = components;
                recipe.progressive = progressive;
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

void writeTiffSeeds(const std::string& folder) {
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
        recipe.rowsPerStrip = kind.compression == COMPRESSION_JPEG ? 16 : 5;
        recipe.samples = test::sampleRamp(
            18 * 17 * std::size_t(kind.samplesPerPixel),
            kind.extraSample == EXTRASAMPLE_ASSOCALPHA ? 0 : (1u << kind.bits) - 1, 5);
        if (kind.photometric == PHOTOMETRIC_PALETTE) {
            const auto map = test::sampleRamp(3 * 16, 65535, 8);
            recipe.colourMap.assign(map.begin(), map.end());
        }
        if (kind.compression == COMPRESSION_JPEG && !TIFFIsCODECConfigured(COMPRESSION_JPEG))
            continue;
        save(folder, std::string("tiff-") + kind.name + ".tif", test::buildTiff(recipe));
    }
}

void writePnmSeeds(const std::string& folder) {
    for (bool grey : {true, false})
        for (int maxval : {255, 65535, 100}) {
            const auto samples =
                test::sampleRamp(std::size_t(4 * 3 * (grey ? 1 : 3)), std::uint32_t(maxval), 9);
            save(folder, std::string(grey ? "pgm-" : "ppm-") + std::to_string(maxval) + ".pnm",
                 test::buildPnm(grey, 4, 3, maxval, samples));
        }
}

}  // namespace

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
    return 0;
}
