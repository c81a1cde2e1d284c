#include "formats/OutputFormats.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formats/FileNames.h"
#include "formats/FormatTable.h"

namespace greylab::formats {

namespace {

// Each name of the table at `least` this use, in the table's order, with its row.
template <typename Visit>
void forEachName(NameUse least, Visit visit) {
    for (const FormatRow& row : formatTable())
        for (const FormatName& named : row.names)
            if (named.use >= least) visit(row, named);
}

std::string joined(const std::vector<std::string_view>& names, std::string_view separator,
                   std::string_view lastSeparator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? lastSeparator : separator;
        text += names[i];
    }
    return text;
}

// The row and name spelled `name` (any case) at `least` this use; nulls when none is.
std::pair<const FormatRow*, const FormatName*> find(std::string_view name, NameUse least) {
    std::pair<const FormatRow*, const FormatName*> found{nullptr, nullptr};
    forEachName(least, [&](const FormatRow& row, const FormatName& named) {
        if (found.first == nullptr && equalsLowercase(name, named.name)) found = {&row, &named};
    });
    return found;
}

}  // namespace

std::optional<FormatChoice> formatNamed(std::string_view name) {
    const auto [row, named] = find(name, NameUse::FormatAlias);
    if (row == nullptr) return std::nullopt;
    return FormatChoice{row->format, std::string(named->extension)};
}

PictureFormat formatForOutputName(std::string_view path) {
    const auto [row, named] = find(extensionOf(path), NameUse::OutputName);
    return row != nullptr ? row->format : PictureFormat::Bmp;
}

std::string formatNamesForMessages() {
    std::vector<std::string_view> names;
    forEachName(NameUse::FormatListed,
                [&](const FormatRow&, const FormatName& named) { names.push_back(named.name); });
    return joined(names, ", ", " or ");
}

std::string formatNames() {
    std::vector<std::string_view> names;
    forEachName(NameUse::FormatAlias,
                [&](const FormatRow&, const FormatName& named) { names.push_back(named.name); });
    return joined(names, ", ", ", ");
}

std::string outputExtensions() {
    // Each listed format's own extension first, then the other --format values that give
    // it, as a reader looks for the one they know: .jpg .jpeg, .tif .tiff.
    std::vector<std::string_view> names;
    forEachName(NameUse::FormatListed, [&](const FormatRow& row, const FormatName& listed) {
        std::vector<std::string_view> these{listed.extension};
        for (const FormatName& other : row.names)
            if (other.use >= NameUse::FormatAlias && other.extension == listed.extension &&
                std::find(these.begin(), these.end(), other.name) == these.end())
                these.push_back(other.name);
        for (const std::string_view name : these)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    });
    std::string extensions;
    for (const std::string_view name : names) {
        if (!extensions.empty()) extensions += ' ';
        extensions += '.';
        extensions += name;
    }
    return extensions;
}

}  // namespace greylab::formats
