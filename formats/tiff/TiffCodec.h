#pragma once
// The TIFF codec as the rest of formats/ reaches it: the whole-picture decoder and the row
// reader. The folder's other headers are the codec's own.

#include "formats/tiff/TiffDecoder.h"    // IWYU pragma: export
#include "formats/tiff/TiffRowReader.h"  // IWYU pragma: export
