#pragma once
// A top-level window built from its window description. It opens at its stored position;
// closing it hides it, or ends the run when it is the main window; Show() makes it visible
// and brings it to the front, without modality.
//
// The description carries what Qt Designer has no property for as dynamic properties:
// "Left" and "Top" on the window (its stored position), "PixelHeight" on any widget (its
// font's height in pixels) and "FixedFrame" on the window (a frame that cannot be resized).

#include <QWidget>

#include "platform/widgets/TApplication.h"

namespace greylab {

class TForm : public QWidget {
    Q_OBJECT
  public:
    explicit TForm(QWidget* parent = nullptr);

    void Show();
    void Close() { close(); }

  protected:
    // Connects a component's event to a handler run through the application object, which
    // shows in the error box whatever failure escapes the handler.
    template <class Sender, class Signal, class Handler>
    void OnEvent(Sender* sender, Signal signal, Handler handler) {
        connect(sender, signal, this, [handler] { TApplication::Dispatch(handler); });
    }

    // Called by each window's constructor once its description has been built.
    void applyDescription();
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace greylab
