#include "platform/widgets/HeldInput.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/widgets/TApplication.h"
#include "platform/widgets/TControls.h"

namespace greylab {

void HeldKeys::dropRepeatsOfHeldKeys() { dropped_ = held_; }

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A held key repeats as release-and-press pairs marked as repeats; only the real
    // press and the real release begin and end the hold.
    if (key->isAutoRepeat()) return dropped_.count(key->key()) != 0;
    if (type == QEvent::KeyPress) {
        held_.insert(key->key());
    } else {
        held_.erase(key->key());
        dropped_.erase(key->key());
    }
    return false;
}

void endHeldInput() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* bar = qobject_cast<TScrollBar*>(widget))
            bar->EndPress();
        else if (auto* list = qobject_cast<TListBox*>(widget))
            list->EndPress();
    }
    if (auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance()))
        app->heldKeys().dropRepeatsOfHeldKeys();
}

}  // namespace greylab
