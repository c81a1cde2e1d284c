#pragma once
// A modal box opened in the middle of a gesture takes the rest of that gesture away from
// the control it began on: the button's release goes to the box, so a scroll bar pressed
// on an arrow keeps repeating under the box, and a key still held when the box goes keeps
// repeating into the control. One press must give at most one box, so before every box
// the gesture in progress is ended: every pressed control lets go, and the repeats of every
// key held at that moment are dropped until the key is released.

#include <QObject>
#include <set>

namespace greylab {

// Watches the keys held down and drops the repeats of those that were held when a box
// opened. Installed on the application object for the whole run.
class HeldKeys : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Drops the coming repeats of every key held now, each until its release.
    void dropRepeatsOfHeldKeys();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::set<int> held_;
    std::set<int> dropped_;
};

// Ends the gesture in progress: called before the program shows a message or error box.
void endHeldInput();

}  // namespace greylab
