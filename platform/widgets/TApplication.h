#pragma once
// The application object: creates the windows (the first becomes the main window), runs the
// event loop until the main window closes, and reports every failure that escapes a handler
// in the error box. The exit code is always 0.

#include <QApplication>
#include <QPointer>
#include <exception>

#include "platform/graphics/SavesOnStop.h"  // made by main() before the application object
#include "platform/widgets/HeldInput.h"

namespace greylab {

class TForm;

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The program file's name without folder and without everything from its first "."; all
    // characters but the first in lower case. The caption of every message and error box.
    static QString Title();
    static QString TitleFor(const QString& programPath);

    // Makes a window and stores it in `reference`; a window whose construction fails leaves
    // the reference null and its failure in the error box.
    template <class Form>
    bool CreateForm(Form*& reference) {
        try {
            reference = new Form();
            registerForm(reference);
            return true;
        } catch (...) {
            reference = nullptr;
            ShowException(std::current_exception());
            return false;
        }
    }

    TForm* MainForm() const;
    void registerForm(TForm* form);

    // Shows the main window and runs the loop until it is told to terminate.
    void Run();
    void Terminate();

    // The error box for a failure (an EAbort is dropped without a word).
    static void ShowException(const std::exception_ptr& failure);

    // Runs an event handler and reports what escapes it. Handlers are run through here so
    // that a failure never unwinds through Qt's own frames, which are not built to pass
    // exceptions on (their objects would leak and their state could be left half-changed).
    template <class Handler>
    static void Dispatch(Handler&& handler) {
        try {
            handler();
        } catch (...) {
            ShowException(std::current_exception());
        }
    }

    bool notify(QObject* receiver, QEvent* event) override;

    // The keys held down, whose repeats are dropped after a box (see HeldInput.h).
    HeldKeys& heldKeys() { return heldKeys_; }

  private:
    HeldKeys heldKeys_;
    // Cleared when the main window is destroyed, so no closing ever compares against a
    // window that no longer exists.
    QPointer<QWidget> mainForm_;
};

}  // namespace greylab
