/*
 * Picks one or two row threads per file: an environment value of exactly "1" or "2" decides, and
 * anything else leaves it to the comparison.
 */
#include "batch/RowThreadsRule.h"

#include <cstdlib>
#include <string_view>

namespace greylab::batch {

RowThreads rowThreadsFor(std::size_t filesAtOnce, std::size_t processors) {
    const char* value = std::getenv("GREYLAB_BATCH_ROW_THREADS");
    const std::string_view fixed = value != nullptr ? value : "";
    if (fixed == "1") return RowThreads::One;
    if (fixed == "2") return RowThreads::Two;
    // With 8 processors, 7 files get two threads each and 8 files get one.
    return filesAtOnce < processors ? RowThreads::Two : RowThreads::One;
}

}  // namespace greylab::batch
