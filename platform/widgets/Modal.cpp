#include "Modal.h"

#include "HeldInput.h"
#include "QtModalInteractions.h"
#include "TApplication.h"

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
    endHeldInput();
    modalInteractions().showMessage(TApplication::Title(), text);
}

}  // namespace greylab
