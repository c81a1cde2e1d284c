#pragma once
// What a file's name says about it: the extension, told the same way wherever a name
// decides how a file is read or written.

#include <string>
#include <string_view>

namespace greylab::formats {

// The text after the last dot of the last path element, or nothing without a dot there
// ("a.b/c" has none, "name." an empty one).
std::string extensionOf(std::string_view path);

// Whether `text` is `lowercase` in any case, ASCII letters only (the C library's tolower
// would follow the locale): equalsLowercase("Bmp", "bmp").
bool equalsLowercase(std::string_view text, std::string_view lowercase);

// Whether the extension is `lowercase` in any case: hasExtension("X.BMP", "bmp").
bool hasExtension(std::string_view path, std::string_view lowercase);

}  // namespace greylab::formats
