// Input as people give it: a press held past the repeat delay, a key held down, the focus
// moved by Tab, by a click elsewhere or by a window shown again. A refused press gives one
// box and changes nothing; only the user's pick selects a row of the filtering list.

#include <QSignalSpy>

#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

constexpr const char* kNeedsGreyTone = "The image needs to be converted to grey tone!";
// Longer than the 500 ms a scroll bar waits before it starts repeating a held press.
constexpr int kHeldMs = 800;

std::uint8_t ramp(int row, int col) { return std::uint8_t((row * 16 + col) % 256); }

QByteArray pixels(const TBitmap& bitmap) {
    QByteArray out;
    for (int i = 0; i < bitmap.Height(); ++i)
        out.append(reinterpret_cast<const char*>(bitmap.ScanLine(i)), qsizetype(bitmap.Stride()));
    return out;
}

void sendKey(QWidget* widget, QEvent::Type type, Qt::Key key, bool repeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(widget, &event);
}

// A key held down: the press, the repeats a keyboard sends (release-and-press pairs marked as
// repeats), then the release.
void holdKey(QWidget* widget, Qt::Key key) {
    sendKey(widget, QEvent::KeyPress, key, false);
    for (int k = 0; k < 12; ++k) {
        QTest::qWait(40);
        sendKey(widget, QEvent::KeyRelease, key, true);
        sendKey(widget, QEvent::KeyPress, key, true);
    }
    sendKey(widget, QEvent::KeyRelease, key, false);
}

void holdMouse(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::qWait(kHeldMs);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

QPoint rightArrow() {
    const QRect bar = Form2->ScrollBar1->rect();
    return {bar.right() - 3, bar.center().y()};
}

QPoint trackRightOfThumb() {
    const QRect bar = Form2->ScrollBar1->rect();
    return {bar.width() * 3 / 4, bar.center().y()};
}

QPoint rowCentre(int row) {
    return Form3->ListBox1->visualItemRect(Form3->ListBox1->item(row)).center();
}

QStringList gridTexts() {
    QStringList texts;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) texts << Form3->StringGrid1->Cell(col, row);
    return texts;
}

// Everything a refused press must leave as it was, windows and working state.
struct Seen {
    Snapshot state;
    int position = 0;
    QString number;
    QByteArray thresholdPreview, filterPreview;
    int listRow = -1;
    QStringList grid;
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen() {
    return {snapshot(),
            Form2->ScrollBar1->Position(),
            Form2->Label1->Caption(),
            pixels(Form2->Image1->Picture().Bitmap()),
            pixels(Form3->Image1->Picture().Bitmap()),
            Form3->ListBox1->ItemIndex(),
            gridTexts()};
}

bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

}  // namespace

class InputGesturesTest : public QObject {
    Q_OBJECT
  private slots:
    // Both secondary windows prepared for a 37 × 23 picture, the slider three steps to the
    // right and row 2 picked; then a 50 × 40 picture opened while they stay shown.
    void aRefusedPressGivesOneBoxAndChangesNothing_data() {
        QTest::addColumn<int>("gesture");
        QTest::newRow("slider arrow held") << 0;
        QTest::newRow("slider track held") << 1;
        QTest::newRow("slider Right key held") << 2;
        QTest::newRow("slider thumb dragged") << 3;
        QTest::newRow("list row clicked") << 4;
        QTest::newRow("list Down key held") << 5;
    }
    void aRefusedPressGivesOneBoxAndChangesNothing() {
        QFETCH(int, gesture);
        TestWindows w;
        w.openAndGrey(w.writeBmp("first.bmp", makeGreyBitmap24(37, 23, ramp)));
        TestWindows::click(Form1->Button3);
        Form2->ScrollBar1->setFocus();
        for (int k = 0; k < 3; ++k) QTest::keyClick(Form2->ScrollBar1, Qt::Key_Right);
        TestWindows::click(Form1->Button4);
        QTest::mouseClick(Form3->ListBox1->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(Form3->ListBox1->ItemIndex(), 2);
        w.openFile(w.writeBmp("second.bmp", makeGreyBitmap24(50, 40, ramp)));
        QCOMPARE(w.modal.messages, QStringList());

        const Seen before = seen();
        QCOMPARE(before.position, 3);
        // Each box stays open as long as a person takes to read it.
        w.modal.messageOpenMs = gesture == 2 || gesture == 5 ? 0 : kHeldMs;
        switch (gesture) {
            case 0:
                holdMouse(Form2->ScrollBar1, rightArrow());
                break;
            case 1:
                holdMouse(Form2->ScrollBar1, trackRightOfThumb());
                break;
            case 2:
                holdKey(Form2->ScrollBar1, Qt::Key_Right);
                break;
            case 3: {
                QStyleOptionSlider option;
                option.initFrom(Form2->ScrollBar1);
                option.orientation = Qt::Horizontal;
                option.maximum = 100;
                option.sliderPosition = option.sliderValue = 3;
                option.pageStep = 1;
                QPoint at = Form2->ScrollBar1->style()
                                ->subControlRect(QStyle::CC_ScrollBar, &option,
                                                 QStyle::SC_ScrollBarSlider, Form2->ScrollBar1)
                                .center();
                QTest::mousePress(Form2->ScrollBar1, Qt::LeftButton, {}, at);
                for (int step = 0; step < 5; ++step) {
                    at += QPoint(12, 0);
                    QMouseEvent move(QEvent::MouseMove, at, Form2->ScrollBar1->mapToGlobal(at),
                                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(Form2->ScrollBar1, &move);
                }
                QTest::mouseRelease(Form2->ScrollBar1, Qt::LeftButton, {}, at);
                break;
            }
            case 4:
                holdMouse(Form3->ListBox1->viewport(), rowCentre(6));
                break;
            case 5:
                Form3->ListBox1->setFocus(Qt::MouseFocusReason);
                holdKey(Form3->ListBox1, Qt::Key_Down);
                break;
        }
        QTest::qWait(100);  // anything still repeating would show by now
        QCOMPARE(w.modal.messages, QStringList{kNeedsGreyTone});
        QCOMPARE(seen(), before);
        QCOMPARE(WorkingState.Threshold, 3);
    }

    // Without a refusal a held press goes on repeating, and a held key steps every time.
    void anAcceptedHeldPressKeepsRepeating() {
        TestWindows w;
        w.openAndGrey(w.writeBmp("first.bmp", makeGreyBitmap24(37, 23, ramp)));
        TestWindows::click(Form1->Button3);
        holdMouse(Form2->ScrollBar1, rightArrow());
        const int afterArrow = Form2->ScrollBar1->Position();
        QVERIFY2(afterArrow > 2, qPrintable(QString::number(afterArrow)));
        holdKey(Form2->ScrollBar1, Qt::Key_Right);
        QCOMPARE(Form2->ScrollBar1->Position(), afterArrow + 13);
        QCOMPARE(WorkingState.Threshold, afterArrow + 13);
        QCOMPARE(Form2->Label1->Caption(), QString::number(afterArrow + 13));
        QCOMPARE(w.modal.messages, QStringList());
    }

    // The list gets the keyboard focus without the user picking a row.
    void focusAloneSelectsNoRow_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Tab") << 0;
        QTest::newRow("the window activated by a click elsewhere") << 1;
        QTest::newRow("a click in the main window, close, Filtering again") << 2;
    }
    void focusAloneSelectsNoRow() {
        QFETCH(int, way);
        TestWindows w;
        w.openAndGrey(w.writeBmp("first.bmp", makeGreyBitmap24(23, 17, ramp)));
        TestWindows::click(Form1->Button4);
        QVERIFY(activate(Form3));
        QSignalSpy picks(Form3->ListBox1, &TListBox::OnClick);
        const Seen before = seen();

        switch (way) {
            case 0:
                for (int k = 0; k < 4 && !Form3->ListBox1->hasFocus(); ++k)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                break;
            case 1:
                // The list holds the focus (given by a click, which selects nothing by itself);
                // the window loses the activation and gets it back by a click on its background.
                Form3->ListBox1->setFocus(Qt::MouseFocusReason);
                QVERIFY(activate(Form1));
                QTest::mouseClick(Form3, Qt::LeftButton, {}, QPoint(330, 420));
                QVERIFY(activate(Form3));
                break;
            case 2:
                QTest::mouseClick(Form1, Qt::LeftButton, {}, QPoint(600, 60));
                QVERIFY(activate(Form1));
                TestWindows::click(Form3->Button2);
                QVERIFY(!Form3->isVisible());
                TestWindows::click(Form1->Button4);
                QVERIFY(activate(Form3));
                break;
        }
        if (way != 2) QVERIFY(Form3->ListBox1->hasFocus());
        QCOMPARE(picks.size(), 0);
        QCOMPARE(Form3->ListBox1->ItemIndex(), -1);
        QVERIFY(Form3->ListBox1->selectedItems().isEmpty());
        QCOMPARE(seen(), before);
        QCOMPARE(gridTexts(), QStringList(9, QString()));

        // With no row selected, an arrow key picks the first row, as a list does.
        Form3->ListBox1->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Form3->ListBox1, Qt::Key_Down);
        QCOMPARE(Form3->ListBox1->ItemIndex(), 0);
        QCOMPARE(picks.size(), 1);
        QCOMPARE(gridTexts(), QStringList(9, "1"));
        QCOMPARE(w.modal.messages, QStringList());
    }
};

GREYLAB_TEST_MAIN(InputGesturesTest)
#include "tst_input_gestures.moc"
