#pragma once
// The formats greylab writes, as greylab-batch's --format and the Python module's `format`
// name them and as output names tell them by their extension: the names of the one table
// of formats (FormatTable.h).

#include <optional>
#include <string>
#include <string_view>

#include "formats/PictureFormat.h"

namespace greylab::formats {

// What --format chose: the format, and the extension an output name gets in a folder.
// pgm, ppm and pnm all choose the netpbm family, written as PGM or PPM by the grey rule;
// they differ only in the extension.
struct FormatChoice {
    PictureFormat format = PictureFormat::Bmp;
    std::string extension;  // without the dot: "png", "jpg", "tif", "pgm" …

    friend bool operator==(const FormatChoice&, const FormatChoice&) = default;
};

// A --format value (any case): bmp, png, jpeg or jpg, tiff or tif, pgm, ppm, pnm, webp,
// avif (HEIF written as AVIF).
std::optional<FormatChoice> formatNamed(std::string_view name);

// The format an output name asks for by its extension (any case); BMP for any other name,
// as greylab-batch always wrote BMP under whatever name it was given.
PictureFormat formatForOutputName(std::string_view path);

// The names, from the table, for the texts that list them:
// "bmp, png, jpeg, tiff, pgm, ppm, pnm, webp or avif", for messages;
std::string formatNamesForMessages();
// "bmp, png, jpeg, jpg, tiff, tif, pgm, ppm, pnm, webp, avif", every --format value;
std::string formatNames();
// ".bmp .png .jpg .jpeg .tif .tiff .pgm .ppm .pnm .webp .avif", the extensions output
// names are told by (".jpe" is taken too, unlisted).
std::string outputExtensions();

}  // namespace greylab::formats
