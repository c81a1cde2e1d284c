// The application object and the window frames: closing, the error box, titles.

#include <QPointer>
#include <QTimer>

#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

// Checks how the application object titles itself, words its errors and survives a failing
// handler, and how the three frames are set up, hide and end the run. A test with a _data twin
// runs once per table row: Qt Test calls the twin to fill the table, and QFETCH reads the row's
// columns by name. Tests that touch Form1, Form2 or Form3 construct a TestWindows first and read
// the collected messages, errors and captions from its modal member. The text and title tests call
// plain functions and need no window.
class ShellTest : public QObject {
    Q_OBJECT
  private slots:
    void errorBoxTextAppendsAFullStopAfterLettersAndDigits_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("digit") << "file 7"
                               << "file 7.";
        QTest::newRow("full stop") << "abc."
                                   << "abc.";
        QTest::newRow("exclamation") << "abc!"
                                     << "abc!";
        // There is no last character to look at: the result stays empty rather than becoming a
        // lone full stop.
        QTest::newRow("empty") << ""
                               << "";
        // Neither a letter nor a digit, so nothing is added; a rule that looked only for a missing
        // full stop would give "(.x).".
        QTest::newRow("closing parenthesis") << "(.x)"
                                             << "(.x)";
    }
    void errorBoxTextAppendsAFullStopAfterLettersAndDigits() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(errorBoxText(message.toStdString())), shown);
    }

    void titleIsTheFileNameUpToItsFirstDotInLowerCaseButTheFirst_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/greylab"
                               << "greylab";
        QTest::newRow("capitals") << "/opt/GreyLAB"
                                  << "Greylab";
        // Dropping the directory leaves My.Tool.exe, and the cut at the first dot leaves My; a cut
        // at the last dot would keep Tool as well.
        QTest::newRow("dots") << "/x/My.Tool.exe"
                              << "My";
        QTest::newRow("dot first") << "/x/.hidden"
                                   << "";
    }
    void titleIsTheFileNameUpToItsFirstDotInLowerCaseButTheFirst() {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QCOMPARE(TApplication::TitleFor(program), title);
    }

    void framesHaveTheirStoredCaptionsPlacesAndSizes() {
        TestWindows w;
        QCOMPARE(Form1->windowTitle(), QString("Form1"));
        QCOMPARE(Form2->windowTitle(), QString("Form2"));
        QCOMPARE(Form3->windowTitle(), QString("Form3"));
        QCOMPARE(Form1->size(), QSize(873, 591));
        QCOMPARE(Form2->size(), QSize(434, 446));
        QCOMPARE(Form3->size(), QSize(628, 446));
        QCOMPARE(Form3->minimumSize(), Form3->maximumSize());  // fixed frame
        QVERIFY(Form1->minimumSize() != Form1->maximumSize());
        QCOMPARE(Form2->pos(), QPoint(289, 131));
        QVERIFY(!Form2->isVisible());
        QVERIFY(!Form3->isVisible());
        QCOMPARE(TApplication::Title(), QString("tst_shell"));
    }

    void closingASecondaryWindowOnlyHidesItAndKeepsItsState() {
        TestWindows w;
        // QPointer turns null when its object is deleted, so the check after Close() tells hiding
        // from destruction.
        QPointer<TForm2> form2 = Form2;
        QSignalBlocker quiet(Form2->ScrollBar1);  // no image: only the control's state matters
        Form2->ScrollBar1->setValue(37);
        Form2->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        Form2->Close();  // as the close box does
        QVERIFY(!form2.isNull());
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        Form2->Show();
        QCOMPARE(Form2->ScrollBar1->Position(), 37);
    }

    void closingTheMainWindowEndsTheRunWhateverElseIsShown() {
        TestWindows w;
        Form2->Show();
        Form3->Show();
        // The zero timer fires once exec() below runs the event loop; a quit requested before the
        // loop starts would have no effect.
        QTimer::singleShot(0, Form1, [] { Form1->close(); });
        QTimer watchdog;
        bool timedOut = false;
        // If closing Form1 does not end the loop, exit code 1 after five seconds turns a hang into
        // a failure.
        watchdog.callOnTimeout([&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        const int code = QCoreApplication::exec();
        QVERIFY(!timedOut);
        QCOMPARE(code, 0);
        QCOMPARE(w.modal.messages.size() + w.modal.errors.size(), 0);
    }

    void aFailureInAHandlerShowsTheErrorBoxAndTheProgramGoesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("errors");
        // The kind selects the exception the click handler throws: 0 EReadError, 1 EAbort, 2
        // std::bad_alloc.
        QTest::newRow("message ending in a letter") << 0 << QStringList{"Stream read error."};
        QTest::newRow("silent abort") << 1 << QStringList{};
        QTest::newRow("out of memory") << 2 << QStringList{"Out of memory."};
    }
    void aFailureInAHandlerShowsTheErrorBoxAndTheProgramGoesOn() {
        QFETCH(int, kind);
        QFETCH(QStringList, errors);
        TestWindows w;
        QPushButton button(Form1);
        button.setGeometry(600, 24, 75, 25);
        // A child added to a window already on screen stays hidden until it is shown itself.
        button.show();
        int ran = 0;
        // Wired as the windows wire their handlers.
        QObject::connect(&button, &QPushButton::clicked, [&] {
            // Qt does not support exceptions that leave a slot, so Dispatch has to stop them
            // inside the lambda.
            TApplication::Dispatch([&] {
                ++ran;
                if (kind == 0) throw EReadError("Stream read error");
                if (kind == 1) throw EAbort();
                throw std::bad_alloc();
            });
        });
        TestWindows::click(&button);
        TestWindows::click(&button);  // the program went on: the next click runs again
        QCOMPARE(ran, 2);
        // Two clicks fail alike, so each expected sentence appears twice; for the silent abort the
        // list stays empty, and the count of 2 above proves the handler ran at all.
        QStringList expected = errors + errors;
        QCOMPARE(w.modal.errors, expected);
        for (const QString& caption : w.modal.captions) QCOMPARE(caption, QString("tst_shell"));
        QVERIFY(Form1->isVisible());
    }
};

GREYLAB_TEST_MAIN(ShellTest)
#include "tst_shell.moc"
