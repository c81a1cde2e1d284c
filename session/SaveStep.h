#pragma once
// "save": the result picture written as a BMP file under exactly the name given
// (saveBitmapFile, platform/graphics/TPicture.h).

#include <string>

#include "platform/graphics/TPicture.h"
#include "session/ImageState.h"
#include "session/Refusal.h"

namespace greylab {

// Refused with nothing opened (saveRefusal). The file's own failures are thrown.
Refusal saveResult(const ImageState& state, const TPicture& result, const std::string& path);

}  // namespace greylab
