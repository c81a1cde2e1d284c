#pragma once
// Every format greylab knows, one row each: what lists and messages call it, whether it is
// read and written, and the names it goes by, as extensions of its files, as extensions of
// output names and as --format values. Every list of formats the programs print is made
// from these rows (greylab-batch's help and --list-formats, the --format values and output
// extensions of OutputFormats.h, the names of PictureFormat.h), and the tests hold the
// README, the manual page and the shell completion to them.

#include <span>
#include <string_view>

#include "formats/PictureFormat.h"

namespace greylab::formats {

// How far a name of a format goes; each use includes those before it.
enum class NameUse {
    FileExtension,  // files of the format carry it (they are read by content all the same)
    OutputName,     // an output name ending in it is written in the format
    FormatAlias,    // a --format value, not named in the lists of them ("jpg", "tif")
    FormatListed,   // a --format value named in the lists of them ("jpeg", "tiff")
};

struct FormatName {
    std::string_view name;  // lower case, without a dot: "jpeg"
    NameUse use;
    // What a result chosen by this --format value is named with: "jpeg" gives "jpg".
    std::string_view extension;
};

struct FormatRow {
    PictureFormat format;
    std::string_view name;  // "JPEG XL": messages and lists
    bool read;
    // The name its results go by in lists, empty where it is not written: HEIF is written
    // as AVIF.
    std::string_view writtenAs;
    std::span<const FormatName> names;  // in the order lists name them
};

// In the order lists name them.
std::span<const FormatRow> formatTable();

// The row of `format`; null for PictureFormat::Unknown.
const FormatRow* formatRow(PictureFormat format);

}  // namespace greylab::formats
