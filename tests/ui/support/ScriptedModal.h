#pragma once
// A scripted stand-in for every modal interaction: file dialogs answer from queues, and the
// message and error boxes record what they were asked to show.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "platform/widgets/Modal.h"

namespace greylab::testing {

class ScriptedModal final : public ModalInteractions {
  public:
    ScriptedModal() { setModalInteractions(this); }
    ~ScriptedModal() override { setModalInteractions(nullptr); }

    // The next open or save dialog confirms `path`; std::nullopt cancels it.
    void answerOpen(std::optional<QString> path) { openAnswers.push_back(std::move(path)); }
    void answerSave(std::optional<QString> path) { saveAnswers.push_back(std::move(path)); }

    bool executeOpenDialog(TOpenDialog& dialog) override;
    bool executeSaveDialog(TSaveDialog& dialog) override;
    void showMessage(const QString& caption, const QString& text) override;
    void showError(const QString& caption, const QString& text) override;

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    QStringList messages;       // texts of the message boxes shown, in order
    QStringList errors;         // texts of the error boxes shown, in order
    QStringList captions;       // captions of both kinds of box
    QStringList openFilters;    // the filter each open dialog was shown with
    int unexpectedDialogs = 0;  // dialogs shown with no answer scripted
    int messageOpenMs = 0;      // how long each message box stays open, events going on
};

}  // namespace greylab::testing
