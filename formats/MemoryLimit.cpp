/*
 * Reads the digits as a 64-bit number, turns the suffix into a power of 1024 and multiplies step
 * by step, giving nothing as soon as a step fails.
 */
#include "formats/MemoryLimit.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace greylab::formats {
namespace {

// The power of 1024 a suffix stands for; nothing for text that is not a suffix.
std::optional<int> suffixPower(std::string_view suffix) {
    if (suffix.empty()) return 0;
    int power = 0;
    switch (std::toupper(static_cast<unsigned char>(suffix.front()))) {
        case 'K':
            power = 1;
            break;
        case 'M':
            power = 2;
            break;
        case 'G':
            power = 3;
            break;
        default:
            return std::nullopt;
    }
    suffix.remove_prefix(1);
    const auto is = [&suffix](std::string_view tail) {
        if (suffix.size() != tail.size()) return false;
        for (std::size_t i = 0; i < tail.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(suffix[i])) !=
                std::toupper(static_cast<unsigned char>(tail[i])))
                return false;
        return true;
    };
    // Upper and lower case are alike here, so "k", "KB" and "kib" all give 1. A "B" alone after
    // the digits has already been refused by the switch.
    if (suffix.empty() || is("B") || is("iB")) return power;
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> parseMemoryLimit(std::string_view text) {
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    // For an unsigned number from_chars takes no sign or leading space, and it reports a number
    // too large for 64 bits as an error.
    if (error != std::errc() || rest == text.data() || number == 0) return std::nullopt;
    const std::optional<int> power = suffixPower(std::string_view(rest, std::size_t(end - rest)));
    if (!power) return std::nullopt;
    constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max();
    for (int i = 0; i < *power; ++i) {
        // Tested before multiplying, because the product would wrap unnoticed. With a 64-bit
        // size_t, "17179869184G" (2^34) reaches 2^54 after two rounds and is refused in the third.
        if (number > kLargest / 1024) return std::nullopt;
        number *= 1024;
    }
    if (number > kLargest) return std::nullopt;
    return std::size_t(number);
}

}  // namespace greylab::formats
