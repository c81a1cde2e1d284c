#pragma once
// How a row kernel stores its 24-bit output. A walk whose output is far larger than the
// caches gains from stores that go straight to memory: they skip reading each cache line
// before overwriting it, and they leave the caches to the input. A smaller output is
// better kept in the cache, where the view that paints it next finds it.

#include <cstddef>

namespace greylab {

enum class RowStores { Cached, Streamed };

// Above this many bytes the output of a walk, with its input, outgrows a typical
// last-level cache anyway. Measured on a 32 MB cache: cached stores win up to 6 MP
// (18 MB of 24-bit output), streamed ones from 12 MP on, by a quarter at 24 MP.
inline constexpr std::size_t kStreamedOutputBytes = std::size_t{32} << 20;

constexpr RowStores rowStoresFor(std::size_t outputBytes) {
    return outputBytes > kStreamedOutputBytes ? RowStores::Streamed : RowStores::Cached;
}

// Makes streamed stores visible to every reader before the walk returns.
void finishStreamedStores();

}  // namespace greylab
