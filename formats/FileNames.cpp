/*
 * Cuts the extension out of a path and compares it in any ASCII case; hasExtension runs the one
 * after the other.
 */
#include "formats/FileNames.h"

#include "pixels/AsciiText.h"

namespace greylab::formats {

std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts: "x.tar.gz" gives "gz", ".bmp" gives "bmp".
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool equalsLowercase(std::string_view text, std::string_view lowercase) {
    return equalsIgnoringAsciiCase(text, lowercase);
}

bool hasExtension(std::string_view path, std::string_view lowercase) {
    return equalsLowercase(extensionOf(path), lowercase);
}

}  // namespace greylab::formats
