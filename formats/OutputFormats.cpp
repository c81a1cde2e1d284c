#include "formats/OutputFormats.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "formats/FileNames.h"

namespace greylab::formats {

namespace {

// How a name may be used: every name is an output extension; all but the last kind are
// --format values too, and the first kind is the one messages list.
enum class Use { Listed, FormatAlias, ExtensionOnly };

struct NamedFormat {
    std::string_view name;  // as --format and extensions spell it
    PictureFormat format;
    std::string_view extension;
    Use use;
};

constexpr std::array<NamedFormat, 12> kNames{{
    {"bmp", PictureFormat::Bmp, "bmp", Use::Listed},
    {"png", PictureFormat::Png, "png", Use::Listed},
    {"jpeg", PictureFormat::Jpeg, "jpg", Use::Listed},
    {"jpg", PictureFormat::Jpeg, "jpg", Use::FormatAlias},
    {"tiff", PictureFormat::Tiff, "tif", Use::Listed},
    {"tif", PictureFormat::Tiff, "tif", Use::FormatAlias},
    {"pgm", PictureFormat::Pnm, "pgm", Use::Listed},
    {"ppm", PictureFormat::Pnm, "ppm", Use::Listed},
    {"pnm", PictureFormat::Pnm, "pnm", Use::Listed},
    {"jpe", PictureFormat::Jpeg, "jpg", Use::ExtensionOnly},
    {"webp", PictureFormat::Webp, "webp", Use::Listed},
    {"avif", PictureFormat::Heif, "avif", Use::Listed},
}};

// The names of the table's kinds in `uses`, in its order, each after `separator` but the
// last after `lastSeparator`.
std::string joinedNames(std::initializer_list<Use> uses, std::string_view separator,
                        std::string_view lastSeparator) {
    std::vector<std::string_view> names;
    for (const NamedFormat& named : kNames)
        if (std::find(uses.begin(), uses.end(), named.use) != uses.end())
            names.push_back(named.name);
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined += i + 1 == names.size() ? lastSeparator : separator;
        joined += names[i];
    }
    return joined;
}

const NamedFormat* find(std::string_view name) {
    for (const NamedFormat& named : kNames)
        if (equalsLowercase(name, named.name)) return &named;
    return nullptr;
}

}  // namespace

std::optional<FormatChoice> formatNamed(std::string_view name) {
    const NamedFormat* named = find(name);
    if (named == nullptr || named->use == Use::ExtensionOnly) return std::nullopt;
    return FormatChoice{named->format, std::string(named->extension)};
}

PictureFormat formatForOutputName(std::string_view path) {
    const NamedFormat* named = find(extensionOf(path));
    return named != nullptr ? named->format : PictureFormat::Bmp;
}

std::string formatNamesForMessages() { return joinedNames({Use::Listed}, ", ", " or "); }

std::string formatNames() { return joinedNames({Use::Listed, Use::FormatAlias}, ", ", ", "); }

std::string outputExtensions() {
    // Each listed format's own extension first, then the other names it goes by, as a
    // reader looks for the one they know: .jpg .jpeg, .tif .tiff.
    std::string extensions;
    for (const NamedFormat& listed : kNames) {
        if (listed.use != Use::Listed) continue;
        std::vector<std::string_view> names{listed.extension};
        for (const NamedFormat& other : kNames)
            if (other.format == listed.format && other.extension == listed.extension &&
                other.use != Use::ExtensionOnly &&
                std::find(names.begin(), names.end(), other.name) == names.end())
                names.push_back(other.name);
        for (std::string_view name : names) {
            if (!extensions.empty()) extensions += ' ';
            extensions += '.';
            extensions += name;
        }
    }
    return extensions;
}

}  // namespace greylab::formats
