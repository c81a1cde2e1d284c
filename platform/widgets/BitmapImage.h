#pragma once
// The part of a bitmap that a view shows, as a QImage. A 24-bit bitmap's rows are wrapped
// without copying; other depths are converted for the visible part only.

#include <QImage>
#include <QSize>

#include "platform/graphics/TBitmap.h"

namespace greylab {

// The top-left `visible` part of `bitmap` (clipped to the bitmap). The result may refer to
// the bitmap's rows; use it before the bitmap changes.
QImage visibleImage(const TBitmap& bitmap, QSize visible);

}  // namespace greylab
