/*
 * Hands each dialog to the current modal interactions, which put a confirmed name in FileName.
 */
#include "platform/widgets/TFileDialogs.h"

#include "platform/widgets/Modal.h"

namespace greylab {

bool TOpenDialog::Execute() { return modalInteractions().executeOpenDialog(*this); }

bool TSaveDialog::Execute() { return modalInteractions().executeSaveDialog(*this); }

}  // namespace greylab
