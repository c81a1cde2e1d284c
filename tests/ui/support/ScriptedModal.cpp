/*
 * Takes each dialog's answer from the front of its queue, so a test queues answers in the order
 * the dialogs will appear. A dialog that finds its queue empty is counted and cancelled, so the
 * test goes on.
 */
#include "tests/ui/support/ScriptedModal.h"

#include <QtTest>

#include "platform/widgets/TFileDialogs.h"

namespace greylab::testing {

namespace {
bool answer(std::deque<std::optional<QString>>& answers, QString& fileName, int& unexpected) {
    if (answers.empty()) {
        ++unexpected;
        return false;
    }
    std::optional<QString> next = std::move(answers.front());
    answers.pop_front();
    // A scripted cancel leaves fileName untouched and does not count as unexpected.
    if (!next) return false;
    fileName = *next;
    return true;
}
}  // namespace

bool ScriptedModal::executeOpenDialog(TOpenDialog& dialog) {
    // Recorded before the answer is taken, so a cancelled dialog's filter is listed too.
    openFilters << dialog.Filter;
    return answer(openAnswers, dialog.FileName, unexpectedDialogs);
}

bool ScriptedModal::executeSaveDialog(TSaveDialog& dialog) {
    return answer(saveAnswers, dialog.FileName, unexpectedDialogs);
}

void ScriptedModal::showMessage(const QString& caption, const QString& text) {
    captions << caption;
    messages << text;
    // A real box runs its own event loop until the user dismisses it; timers go on firing.
    if (messageOpenMs > 0) QTest::qWait(messageOpenMs);
}

void ScriptedModal::showError(const QString& caption, const QString& text) {
    captions << caption;
    errors << text;
}

}  // namespace greylab::testing
