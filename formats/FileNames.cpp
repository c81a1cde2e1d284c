#include "formats/FileNames.h"

#include <algorithm>

namespace greylab::formats {

std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool equalsLowercase(std::string_view text, std::string_view lowercase) {
    const auto lowered = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::ranges::equal(text, lowercase, [&](char a, char b) { return lowered(a) == b; });
}

bool hasExtension(std::string_view path, std::string_view lowercase) {
    return equalsLowercase(extensionOf(path), lowercase);
}

}  // namespace greylab::formats
