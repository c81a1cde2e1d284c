#include "formats/FormatTable.h"

#include <array>

namespace greylab::formats {

namespace {

using enum NameUse;

constexpr std::array<FormatName, 1> kBmp{{{"bmp", FormatListed, "bmp"}}};
constexpr std::array<FormatName, 1> kPng{{{"png", FormatListed, "png"}}};
// ".jpe" is taken for an output name, as some cameras and old systems name JPEG files so.
constexpr std::array<FormatName, 3> kJpeg{{
    {"jpeg", FormatListed, "jpg"},
    {"jpg", FormatAlias, "jpg"},
    {"jpe", OutputName, "jpg"},
}};
constexpr std::array<FormatName, 2> kTiff{{
    {"tiff", FormatListed, "tif"},
    {"tif", FormatAlias, "tif"},
}};
// pgm, ppm and pnm all write the netpbm family, a PGM or a PPM by the grey rule, and differ
// only in the extension; PBM and PAM files are read, never written.
constexpr std::array<FormatName, 5> kPnm{{
    {"pgm", FormatListed, "pgm"},
    {"ppm", FormatListed, "ppm"},
    {"pnm", FormatListed, "pnm"},
    {"pbm", FileExtension, ""},
    {"pam", FileExtension, ""},
}};
constexpr std::array<FormatName, 1> kWebp{{{"webp", FormatListed, "webp"}}};
// HEIC (HEVC) and AVIF (AV1) are both read; only AVIF is written.
constexpr std::array<FormatName, 3> kHeif{{
    {"avif", FormatListed, "avif"},
    {"heic", FileExtension, ""},
    {"heif", FileExtension, ""},
}};
constexpr std::array<FormatName, 1> kGif{{{"gif", FileExtension, ""}}};
constexpr std::array<FormatName, 1> kJxl{{{"jxl", FileExtension, ""}}};

constexpr std::array<FormatRow, 9> kFormats{{
    {PictureFormat::Bmp, "BMP", true, "BMP", kBmp},
    {PictureFormat::Png, "PNG", true, "PNG", kPng},
    {PictureFormat::Jpeg, "JPEG", true, "JPEG", kJpeg},
    {PictureFormat::Tiff, "TIFF", true, "TIFF", kTiff},
    {PictureFormat::Pnm, "PNM", true, "PNM", kPnm},
    {PictureFormat::Webp, "WebP", true, "WebP", kWebp},
    {PictureFormat::Heif, "HEIF", true, "AVIF", kHeif},
    {PictureFormat::Gif, "GIF", true, "", kGif},
    {PictureFormat::Jxl, "JPEG XL", true, "", kJxl},
}};

}  // namespace

std::span<const FormatRow> formatTable() { return kFormats; }

const FormatRow* formatRow(PictureFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return &row;
    return nullptr;
}

}  // namespace greylab::formats
