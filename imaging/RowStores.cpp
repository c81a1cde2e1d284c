/*
 * Ends a run of streamed stores with Highway's stream flush.
 */
#include "imaging/RowStores.h"

#include <hwy/cache_control.h>

namespace greylab {

void finishStreamedStores() { hwy::FlushStream(); }

}  // namespace greylab
