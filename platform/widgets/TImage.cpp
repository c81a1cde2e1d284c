#include "platform/widgets/TImage.h"

#include <QPainter>

#include "platform/widgets/BitmapImage.h"

namespace greylab {

TImage::TImage(QWidget* parent) : QWidget(parent) {
    // A new picture, or a new size or format of its bitmap, is painted at the next paint.
    picture_.SetOnChange([this] { update(); });
}

void TImage::paintEvent(QPaintEvent*) {
    // Painting covers only the picture; the window's background shows elsewhere.
    if (!picture_.HasGraphic()) return;
    const QImage image = visibleImage(picture_.Bitmap(), size());
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image);
}

}  // namespace greylab
