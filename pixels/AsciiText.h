#pragma once
// Comparing names that users type (mask names, file extensions) without regard to case,
// for ASCII letters only: the C library's tolower would follow the locale.

#include <algorithm>
#include <string_view>

namespace greylab {

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

}  // namespace greylab
