#pragma once
// The real modal interactions: Qt's own file dialogs (not the desktop's, so they look and
// behave the same everywhere) and message boxes.

#include "platform/widgets/Modal.h"

namespace greylab {

class QtModalInteractions final : public ModalInteractions {
  public:
    bool executeOpenDialog(TOpenDialog& dialog) override;
    bool executeSaveDialog(TSaveDialog& dialog) override;
    void showMessage(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;
};

// A file filter of the form "Description|*.EXT|…" as Qt name filters, each pattern made to
// match without regard to case ("*.BMP" → "*.[bB][mM][pP]").
QStringList qtNameFilters(const QString& filter);

}  // namespace greylab
