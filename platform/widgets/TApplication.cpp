#include "platform/widgets/TApplication.h"

#include <QFileInfo>

#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/TForm.h"

namespace greylab {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Closing the last visible window must not end the run on its own: only the main
    // window's closing does.
    setQuitOnLastWindowClosed(false);
    installEventFilter(&heldKeys_);
}

TApplication::~TApplication() = default;

QString TApplication::TitleFor(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::Title() {
    const QStringList args = QCoreApplication::arguments();
    return TitleFor(args.isEmpty() ? QCoreApplication::applicationFilePath() : args.constFirst());
}

void TApplication::registerForm(TForm* form) {
    if (mainForm_ == nullptr) mainForm_ = form;
}

TForm* TApplication::MainForm() const { return static_cast<TForm*>(mainForm_.data()); }

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    MainForm()->Show();
    exec();
}

void TApplication::Terminate() {
    // Ends the loop after the current event, asking no window anything (quit() would first
    // try to close every window).
    exit(0);
}

void TApplication::ShowException(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    const std::string message = failureMessage(failure);
    endHeldInput();
    modalInteractions().showError(Title(), QString::fromStdString(errorBoxText(message)));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // The last resort for a failure that was not raised inside a dispatched handler.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

}  // namespace greylab
