// The output format names, and the texts that list them, all read from one table: every name
// a text offers must be one that --format or an output name's extension takes, and the
// other way round. The table itself: one row a format, whose names lead back to it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/FormatTable.h"
#include "formats/OutputFormats.h"

namespace greylab::formats {
namespace {

std::vector<std::string> words(std::string text, const std::string& drop) {
    for (char& c : text)
        if (drop.find(c) != std::string::npos) c = ' ';
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

TEST(OutputFormatNames, TheListsAreTheOnesTheHelpAndMessagesShow) {
    EXPECT_EQ(formatNamesForMessages(), "bmp, png, jpeg, tiff, pgm, ppm, pnm, webp or avif");
    EXPECT_EQ(formatNames(), "bmp, png, jpeg, jpg, tiff, tif, pgm, ppm, pnm, webp, avif");
    EXPECT_EQ(outputExtensions(), ".bmp .png .jpg .jpeg .tif .tiff .pgm .ppm .pnm .webp .avif");
}

TEST(OutputFormatNames, EveryListedNameIsTaken) {
    for (const std::string& name : words(formatNames(), ",")) {
        SCOPED_TRACE(name);
        const auto choice = formatNamed(name);
        ASSERT_TRUE(choice.has_value());
        // The extension the choice gives names the same format again.
        EXPECT_EQ(formatForOutputName("out." + choice->extension), choice->format);
    }
    for (const std::string& extension : words(outputExtensions(), "")) {
        SCOPED_TRACE(extension);
        const auto named = formatNamed(extension.substr(1));
        ASSERT_TRUE(named.has_value());
        EXPECT_EQ(formatForOutputName("picture" + extension), named->format);
    }
    // Names that are extensions only, or nothing, are not --format values.
    EXPECT_FALSE(formatNamed("jpe").has_value());
    EXPECT_EQ(formatForOutputName("photo.JPE"), PictureFormat::Jpeg);
    EXPECT_FALSE(formatNamed("gif").has_value());
    EXPECT_EQ(formatForOutputName("photo.gif"), PictureFormat::Bmp);
}

TEST(FormatTable, EveryFormatHasOneRowWhoseNamesLeadBackToIt) {
    const PictureFormat every[] = {PictureFormat::Bmp,  PictureFormat::Png, PictureFormat::Jpeg,
                                   PictureFormat::Tiff, PictureFormat::Pnm, PictureFormat::Webp,
                                   PictureFormat::Heif, PictureFormat::Gif, PictureFormat::Jxl};
    ASSERT_EQ(formatTable().size(), std::size(every));
    for (const PictureFormat format : every) {
        const FormatRow* row = formatRow(format);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(std::string(row->name));
        EXPECT_EQ(formatName(format), row->name);
        // Bytes of no known format are refused in words that name every format read.
        if (row->read) {
            EXPECT_NE(std::string(notAPictureReason()).find(row->name), std::string::npos);
        }
        bool listed = false;
        for (const FormatName& named : row->names) {
            SCOPED_TRACE(std::string(named.name));
            // An output name ending in it is written in this format only where the name is
            // one the format is written under; else it is BMP, as any other name.
            const PictureFormat byName = formatForOutputName("out." + std::string(named.name));
            EXPECT_EQ(byName, named.use >= NameUse::OutputName ? format : PictureFormat::Bmp);
            EXPECT_EQ(formatNamed(named.name).has_value(), named.use >= NameUse::FormatAlias);
            listed = listed || named.use == NameUse::FormatListed;
        }
        // Written formats are offered to --format; read-only ones are not.
        EXPECT_EQ(listed, !row->writtenAs.empty());
    }
    EXPECT_EQ(formatRow(PictureFormat::Unknown), nullptr);
    EXPECT_STREQ(formatName(PictureFormat::Unknown), "Picture");
}

}  // namespace
}  // namespace greylab::formats
