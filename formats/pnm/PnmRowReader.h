#pragma once
// The PNM row reader: every netpbm kind (see PnmHeader.h), maxval 1 to 65535.

#include <memory>

#include "formats/PictureRowReader.h"
#include "formats/detail/ByteInput.h"

namespace greylab::formats::detail {

std::unique_ptr<PictureRowReader> openPnmRowReader(std::unique_ptr<ByteInput> input,
                                                   const DecodeOptions& options);

}  // namespace greylab::formats::detail
