/*
 * Works out how much memory a picture may claim, with sums that saturate or divide.
 */
#include "formats/detail/MemoryBudget.h"

#include <algorithm>
#include <limits>

#include "formats/detail/DecodeFailure.h"

namespace greylab::formats::detail {

std::size_t libraryMemoryLimit(std::uint64_t pictureBytes, const DecodeOptions& options) {
    // Wrapping would turn a huge picture size into a tiny limit; saturated, it leaves the caller's
    // limit to decide.
    const std::uint64_t wanted =
        pictureBytes > std::numeric_limits<std::uint64_t>::max() - kWorkingSlackBytes
            ? std::numeric_limits<std::uint64_t>::max()
            : pictureBytes + kWorkingSlackBytes;
    return std::size_t(std::min<std::uint64_t>(wanted, options.maxWorkingMemory));
}

// The division rounds up: 1033 bytes at a ratio of 1032 need 2 compressed bytes. A ratio of 0
// turns the check off.
void requireJustified(PictureFormat format, std::uint64_t decodedBytes,
                      std::uint64_t compressedBytes, std::uint64_t maxRatio) {
    if (maxRatio == 0) return;
    // Written as a division so that no product can wrap.
    const std::uint64_t leastBytes = decodedBytes / maxRatio + (decodedBytes % maxRatio != 0);
    if (leastBytes > compressedBytes) failTruncated(format);
}

}  // namespace greylab::formats::detail
