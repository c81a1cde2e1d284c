// The memory limit as greylab-batch's --memory-limit and the Python module's memory_limit
// take it: bytes, or K, M and G as powers of 1024, and nothing else.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "formats/MemoryLimit.h"

namespace greylab::formats {
namespace {

TEST(MemoryLimit, BytesOrPowersOf1024AndNothingElse) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::size_t largest = std::numeric_limits<std::size_t>::max();
    const struct {
        std::string text;
        std::optional<std::size_t> bytes;
    } cases[] = {
        {"1", 1},
        {"536870912", 512 * kMiB},
        {"512M", 512 * kMiB},
        {"512m", 512 * kMiB},
        {"512MiB", 512 * kMiB},
        {"512mb", 512 * kMiB},
        {"64k", 64 * 1024},
        {"2G", 2048 * kMiB},
        {std::to_string(largest), largest},
        {"0", std::nullopt},
        {"0M", std::nullopt},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.5G", std::nullopt},
        {"1 M", std::nullopt},
        {" 1", std::nullopt},
        {"12Q", std::nullopt},
        {"1T", std::nullopt},
        {"1MiBs", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"17179869184G", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMemoryLimit(c.text), c.bytes) << '"' << c.text << '"';
}

}  // namespace
}  // namespace greylab::formats
