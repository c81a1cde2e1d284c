// The output format names, and the texts that list them, all read from one table: every name
// a text offers must be one that --format or an output name's extension takes, and the
// other way round.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace greylab::formats
