/*
 * Turns the format table into text: the columns of the format list and the lists of names that the
 * help puts into its sentences. The functions walk formats::formatTable() and keep its order, so a
 * change to a row there shows here without an edit.
 */
#include "batch/FormatList.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "formats/FormatTable.h"

namespace greylab::batch {

namespace {

using formats::FormatName;
using formats::FormatRow;
using formats::NameUse;

// Three names with ", " and " and " give "A, B and C", two give "A and B"; one stands alone and
// none gives an empty text.
std::string joined(const std::vector<std::string_view>& names, std::string_view separator,
                   std::string_view lastSeparator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? lastSeparator : separator;
        text += names[i];
    }
    return text;
}

// The row's names at `least` this use, separated by spaces; "-" for none.
std::string namesOf(const FormatRow& row, NameUse least) {
    // The comparison below relies on the order of NameUse's values: a name of a higher use also
    // counts for the lower ones.
    std::vector<std::string_view> names;
    for (const FormatName& named : row.names)
        if (named.use >= least) names.push_back(named.name);
    return names.empty() ? "-" : joined(names, " ", " ");
}

constexpr std::size_t kColumns = 5;
using Line = std::array<std::string, kColumns>;

}  // namespace

std::string formatListText() {
    // The headings are a line like the others, so they count towards the widths.
    std::vector<Line> lines{{"FORMAT", "MODE", "WRITTEN AS", "EXTENSIONS", "--format"}};
    for (const FormatRow& row : formats::formatTable()) {
        const bool written = !row.writtenAs.empty();
        lines.push_back({std::string(row.name),
                         std::string(row.read ? "r" : "-") + (written ? "w" : "-"),
                         written ? std::string(row.writtenAs) : "-",
                         namesOf(row, NameUse::FileExtension), namesOf(row, NameUse::FormatAlias)});
    }
    // Each column as wide as its widest entry and two spaces, so that a name with a space
    // in it ("JPEG XL") stays one entry.
    std::array<std::size_t, kColumns> widths{};
    for (const Line& line : lines)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], line[c].size());
    std::string text;
    for (const Line& line : lines) {
        std::string laid;
        for (std::size_t c = 0; c < kColumns; ++c) {
            laid += line[c];
            // In a column whose widest entry has 7 characters, one of 3 gets 7 + 2 - 3 = 6 spaces.
            // The last column gets none, so lines do not end in spaces.
            if (c + 1 < kColumns) laid.append(widths[c] + 2 - line[c].size(), ' ');
        }
        text += laid + "\n";
    }
    return text;
}

std::string readFormatNames() {
    std::vector<std::string_view> names;
    for (const FormatRow& row : formats::formatTable())
        if (row.read) names.push_back(row.name);
    return joined(names, ", ", " and ");
}

std::string readOnlyFormatNames() {
    std::vector<std::string_view> names;
    for (const FormatRow& row : formats::formatTable())
        if (row.read && row.writtenAs.empty()) names.push_back(row.name);
    return joined(names, ", ", " and ");
}

}  // namespace greylab::batch
