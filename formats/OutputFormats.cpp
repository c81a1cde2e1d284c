#include "formats/OutputFormats.h"

#include <array>

#include "formats/FileNames.h"

namespace greylab::formats {

namespace {

struct NamedFormat {
    std::string_view name;  // as --format and extensions spell it
    PictureFormat format;
    std::string_view extension;
};

constexpr std::array<NamedFormat, 12> kNames{{
    {"bmp", PictureFormat::Bmp, "bmp"},
    {"png", PictureFormat::Png, "png"},
    {"jpeg", PictureFormat::Jpeg, "jpg"},
    {"jpg", PictureFormat::Jpeg, "jpg"},
    {"tiff", PictureFormat::Tiff, "tif"},
    {"tif", PictureFormat::Tiff, "tif"},
    {"pgm", PictureFormat::Pnm, "pgm"},
    {"ppm", PictureFormat::Pnm, "ppm"},
    {"pnm", PictureFormat::Pnm, "pnm"},
    {"jpe", PictureFormat::Jpeg, "jpg"},
    {"webp", PictureFormat::Webp, "webp"},
    {"avif", PictureFormat::Heif, "avif"},
}};

const NamedFormat* find(std::string_view name) {
    for (const NamedFormat& named : kNames)
        if (equalsLowercase(name, named.name)) return &named;
    return nullptr;
}

}  // namespace

std::optional<FormatChoice> formatNamed(std::string_view name) {
    const NamedFormat* named = find(name);
    if (named == nullptr || named->name == "jpe") return std::nullopt;
    return FormatChoice{named->format, std::string(named->extension)};
}

PictureFormat formatForOutputName(std::string_view path) {
    const NamedFormat* named = find(extensionOf(path));
    return named != nullptr ? named->format : PictureFormat::Bmp;
}

const char* formatNamesForMessages() { return "bmp, png, jpeg, tiff, pgm, ppm, pnm, webp or avif"; }

}  // namespace greylab::formats
