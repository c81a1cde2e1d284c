#pragma once
// Every modal interaction of the program goes through one interface: the file dialogs, the
// message box (refusals) and the error box (failures). The real implementation shows Qt's
// dialogs; tests install a scripted double with setModalInteractions().

#include <QString>

namespace greylab {

class TOpenDialog;
class TSaveDialog;

class ModalInteractions {
  public:
    virtual ~ModalInteractions() = default;
    // True when the user confirmed a name, which is then in the dialog's FileName.
    virtual bool executeOpenDialog(TOpenDialog& dialog) = 0;
    virtual bool executeSaveDialog(TSaveDialog& dialog) = 0;
    // No icon, the caption, the text as it stands, one "OK" (also Enter and Escape).
    virtual void showMessage(const QString& caption, const QString& text) = 0;
    // The stop icon, the caption, the text, one OK.
    virtual void showError(const QString& caption, const QString& text) = 0;
};

ModalInteractions& modalInteractions();
// Installs `interactions` (not owned); nullptr restores the real dialogs.
void setModalInteractions(ModalInteractions* interactions);

// The message box of every refusal, captioned with the application title.
void ShowMessage(const QString& text);

}  // namespace greylab
