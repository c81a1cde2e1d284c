/*
 * Resolves the implementation anew on each call, so an installed double or a return to the lazily
 * built Qt one takes effect from the next request.
 */
#include "platform/widgets/Modal.h"

#include "platform/widgets/HeldInput.h"
#include "platform/widgets/QtModalInteractions.h"
#include "platform/widgets/TApplication.h"

namespace greylab {

namespace {
ModalInteractions* installed = nullptr;
}

ModalInteractions& modalInteractions() {
    static QtModalInteractions real;
    return installed ? *installed : real;
}

void setModalInteractions(ModalInteractions* interactions) { installed = interactions; }

void ShowMessage(const QString& text) {
    // Comes first, because showMessage may not return until the box is closed.
    endHeldInput();
    modalInteractions().showMessage(TApplication::Title(), text);
}

}  // namespace greylab
