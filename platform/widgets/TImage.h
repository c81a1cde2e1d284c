#pragma once
// An image view: paints its picture at natural size from its top-left corner, clipped to the
// view, without stretching or scrolling. A 24-bit bitmap is painted straight from its rows.

#include <QWidget>

#include "platform/graphics/TPicture.h"

namespace greylab {

class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }

    // Draws the view at once, before the caller goes on.
    void Repaint() { repaint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TPicture picture_;
};

}  // namespace greylab
