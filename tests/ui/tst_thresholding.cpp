// The thresholding window: the preview, the slider driven by real keys and clicks, "ok",
// "close" and a window left shown while another image is opened.

#include "imaging/Binarise.h"
#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

// Every grey value 0 … 255 once.
std::uint8_t ramp(int row, int col) { return std::uint8_t(row * 16 + col); }

// Both helpers return references to the bitmaps the forms hold, so a test can spoil a preview
// pixel in place. They need a live TestWindows.
TBitmap& preview() { return Form2->Image1->Picture().Bitmap(); }
TBitmap& result() { return Form1->Image2->Picture().Bitmap(); }

// The first pixel of `bitmap` that is not the binarisation of `grey` at `threshold`.
QString firstBinaryMismatch(const TBitmap& bitmap, std::uint8_t (*grey)(int, int), int threshold) {
    for (int i = 0; i < bitmap.Height(); ++i)
        for (int j = 0; j < bitmap.Width(); ++j) {
            const std::uint8_t want = binarise(grey(i, j), threshold);
            const Bgr p = pixelAt(bitmap, i, j);
            if (p.b != want || p.g != want || p.r != want)
                return QStringLiteral("(%1,%2): %3, expected %4").arg(i).arg(j).arg(p.b).arg(want);
        }
    // An empty string means every pixel matched. Tests compare it with QString(), so a failure
    // prints the place and the values.
    return {};
}

// Keys go straight to the scroll bar, one press and release per step; times = 0 sends nothing,
// which the "ok" test relies on for position 100.
void press(Qt::Key key, int times = 1) {
    for (int k = 0; k < times; ++k) QTest::keyClick(Form2->ScrollBar1, key);
}

// Brings the windows to the state most tests start from: a grey ramp opened and converted, the
// thresholding window opened through Button3, and the slider focused. At the default 16 x 16 every
// grey value occurs once; larger sizes repeat that tile.
class Fixture : public TestWindows {
  public:
    explicit Fixture(int width = 16, int height = 16) {
        openAndGrey(writeBmp("ramp.bmp", makeGreyBitmap24(width, height, [](int i, int j) {
                                 return ramp(i % 16, j % 16);
                             })));
        click(Form1->Button3);
        Form2->ScrollBar1->setFocus();
    }
};

}  // namespace

// Each test builds its own Fixture, acts through keys and clicks, and then compares what must
// agree: slider position, label, WorkingState.Threshold and the pixels. The slider runs from 0 to
// 100 while the starting threshold is 128, so slider and threshold disagree until the first move.
class ThresholdingTest : public QObject {
    Q_OBJECT
  private slots:
    void theFirstShowingBinarisesAt128AndShowsIt() {
        Fixture f;
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->Label1->Caption(), QString("128"));
        QCOMPARE(Form2->ScrollBar1->Position(), 0);
        QCOMPARE(WorkingState.Threshold, 128);
        QCOMPARE(firstBinaryMismatch(preview(), ramp, 128), QString());
        QCOMPARE(f.modal.messages, QStringList());
    }

    void oneArrowStepMovesSliderNumberAndThresholdByOne() {
        Fixture f;
        // The step counts from the slider's 0, not from the threshold in force: 128 becomes 1, not
        // 129.
        press(Qt::Key_Right);
        QCOMPARE(Form2->ScrollBar1->Position(), 1);
        QCOMPARE(Form2->Label1->Caption(), QString("1"));
        QCOMPARE(WorkingState.Threshold, 1);
        QCOMPARE(firstBinaryMismatch(preview(), ramp, 1), QString());
        press(Qt::Key_Left);
        QCOMPARE(WorkingState.Threshold, 0);
        QCOMPARE(firstBinaryMismatch(preview(), ramp, 0), QString());

        // The arrow buttons and the track move it by one as well.
        const QRect bar = Form2->ScrollBar1->rect();
        QTest::mouseClick(Form2->ScrollBar1, Qt::LeftButton, {},
                          QPoint(bar.right() - 3, bar.center().y()));
        QCOMPARE(WorkingState.Threshold, 1);
        // With the thumb still near the left end at position 1, three quarters along is bare
        // track; a click there moves by a page, which is one step here.
        QTest::mouseClick(Form2->ScrollBar1, Qt::LeftButton, {},
                          QPoint(bar.width() * 3 / 4, bar.center().y()));
        QCOMPARE(WorkingState.Threshold, 2);
        QCOMPARE(Form2->Label1->Caption(), QString("2"));
    }

    void pushingAgainstEitherEndChangesNothing() {
        Fixture f;
        // One step away and back is needed first: the slider already stands at 0 on opening, so
        // Left alone would change nothing and leave the preview binarised at 128.
        press(Qt::Key_Right);
        press(Qt::Key_Left);  // at 0 now, preview binarised at 0
        // Spoil one preview pixel: a handler that ran would write it again.
        preview().ScanLine(0)[0] = 77;
        press(Qt::Key_Left);
        press(Qt::Key_Home);
        QCOMPARE(preview().ScanLine(0)[0], std::uint8_t(77));
        QCOMPARE(Form2->Label1->Caption(), QString("0"));

        press(Qt::Key_End);
        QCOMPARE(WorkingState.Threshold, 100);
        QCOMPARE(Form2->Label1->Caption(), QString("100"));
        // The jump to 100 ran the handler and rewrote the preview, so the pixel has to be spoiled
        // again for the upper end.
        preview().ScanLine(0)[0] = 77;
        press(Qt::Key_Right);
        press(Qt::Key_End);
        QCOMPARE(preview().ScanLine(0)[0], std::uint8_t(77));
        QCOMPARE(WorkingState.Threshold, 100);
    }

    void draggingTheThumbRunsTheHandlerOncePerNewPositionAndNotOnRelease() {
        Fixture f;
        QSignalSpy changes(Form2->ScrollBar1, &TScrollBar::OnChange);
        QStyleOptionSlider option;
        // initFrom() copies the widget's general state but not the slider's numbers. Range,
        // position and page step are set by hand to match the bar, or the style would compute a
        // thumb rectangle elsewhere and the press would miss it.
        option.initFrom(Form2->ScrollBar1);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 100;
        option.sliderPosition = option.sliderValue = 0;
        option.pageStep = 1;
        const QRect thumb = Form2->ScrollBar1->style()->subControlRect(
            QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, Form2->ScrollBar1);
        QPoint at = thumb.center();
        QTest::mousePress(Form2->ScrollBar1, Qt::LeftButton, {}, at);
        for (int step = 0; step < 6; ++step) {
            at += QPoint(10, 0);
            // A move event names no button as its cause but lists the left one as held down, which
            // is what makes it a drag. sendEvent() delivers it at once, so the spy is up to date
            // after each step.
            QMouseEvent move(QEvent::MouseMove, at, Form2->ScrollBar1->mapToGlobal(at),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Form2->ScrollBar1, &move);
        }
        const int whileDragging = int(changes.size());
        QTest::mouseRelease(Form2->ScrollBar1, Qt::LeftButton, {}, at);
        // How many positions the 60 pixels cross depends on the bar's length and style, so only
        // some change is required; the next check holds the release to adding none.
        QVERIFY(whileDragging > 0);
        QCOMPARE(int(changes.size()), whileDragging);
        QCOMPARE(WorkingState.Threshold, Form2->ScrollBar1->Position());
        QCOMPARE(Form2->Label1->Caption(), QString::number(WorkingState.Threshold));
        QCOMPARE(firstBinaryMismatch(preview(), ramp, WorkingState.Threshold), QString());
    }

    void okAppliesTheThresholdToTheResultViewAndTheGreyMatrix_data() {
        QTest::addColumn<int>("position");
        QTest::newRow("0") << 0;
        QTest::newRow("57") << 57;
        QTest::newRow("100") << 100;
    }
    void okAppliesTheThresholdToTheResultViewAndTheGreyMatrix() {
        QFETCH(int, position);
        Fixture f;
        // Going to 100 first makes the slider really move even for position 0, where Left alone
        // would leave the threshold at 128. Position 57 then takes 100 - 57 = 43 steps back.
        press(Qt::Key_End);
        press(Qt::Key_Left, 100 - position);
        QCOMPARE(WorkingState.Threshold, position);
        TestWindows::click(Form2->ok);
        QVERIFY(!Form2->isVisible());
        QCOMPARE(firstBinaryMismatch(result(), ramp, position), QString());
        // The matrix must be binarised along with the picture, and GreyConverted must stay true.
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j)
                QCOMPARE(WorkingState.GreyMatrix()[i][j], binarise(ramp(i, j), position));
        QVERIFY(WorkingState.GreyConverted);
        QCOMPARE(Form2->Label1->Caption(), QString::number(position));
    }

    void okRightAfterTheFirstShowingAppliesWhatThePreviewShows() {
        Fixture f;
        // The slider stands at 0 here, so an "ok" that read its position instead of the stored
        // threshold would binarise at 0.
        TestWindows::click(Form2->ok);
        QCOMPARE(WorkingState.Threshold, 128);
        QCOMPARE(firstBinaryMismatch(result(), ramp, 128), QString());
    }

    void closeThenTheCommandAgainKeepsSliderAndNumber() {
        Fixture f;
        press(Qt::Key_Right, 42);
        // The qualified name picks the button; QWidget has a close() of its own.
        TestWindows::click(Form2->Ui::TForm2::close);
        QVERIFY(!Form2->isVisible());
        // "close" applies nothing: the result view and the matrix still hold the grey picture.
        QCOMPARE(WorkingState.GreyMatrix()[3][5], ramp(3, 5));
        QCOMPARE(firstGreyMismatch(result(), WorkingState.GreyMatrix()), QString());
        TestWindows::click(Form1->Button3);
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->ScrollBar1->Position(), 42);
        QCOMPARE(Form2->Label1->Caption(), QString("42"));
        // Reopening binarises at the kept 42: the 128 belongs to the first showing.
        QCOMPARE(firstBinaryMismatch(preview(), ramp, 42), QString());
    }

    void anImageLargerThanThePreviewIsBinarisedWhole() {
        Fixture f(400, 350);
        QCOMPARE(Form2->Image1->size(), QSize(286, 283));
        // The preview holds what its view shows, the top-left 286 x 283.
        QCOMPARE(preview().Width(), 286);
        QCOMPARE(preview().Height(), 283);
        press(Qt::Key_Right, 3);
        auto tiled = [](int i, int j) { return ramp(i % 16, j % 16); };
        // First, middle and last rows and columns of the preview: 282 = 283 - 1 and 285 = 286 - 1.
        for (int i : {0, 141, 282})
            for (int j : {0, 142, 285})
                QCOMPARE(pixelAt(preview(), i, j).g, binarise(tiled(i, j), 3));
        TestWindows::click(Form2->ok);
        // The image's last pixel lies outside the preview, so copying the preview could not
        // produce it. Its grey value is ramp(349 % 16, 399 % 16) = ramp(13, 15) = 223.
        QCOMPARE(pixelAt(result(), 349, 399).r, binarise(tiled(349, 399), 3));
        QCOMPARE(WorkingState.GreyMatrix()[349][399], binarise(tiled(349, 399), 3));
    }

    void greyToneAfterOkRestoresTheGreyPicture() {
        Fixture f;
        press(Qt::Key_Right, 50);
        TestWindows::click(Form2->ok);
        // The binarised matrix no longer holds the 256 different values, so the command has to get
        // them from somewhere else than its last result.
        TestWindows::click(Form1->Button2);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) QCOMPARE(WorkingState.GreyMatrix()[i][j], ramp(i, j));
        QCOMPARE(firstGreyMismatch(result(), WorkingState.GreyMatrix()), QString());
    }

    void aWindowLeftShownWhileAnotherImageIsOpenedRefusesAndTouchesNothing() {
        Fixture f;
        press(Qt::Key_Right, 5);
        f.openFile(f.writeBmp("other.bmp", makeBitmap24(40, 30, [](int, int) {
                                  return Bgr{1, 2, 3};
                              })));
        const Snapshot before = snapshot();
        // 48 bytes are the first preview row, 16 pixels of 3 bytes. QByteArray copies them, so a
        // later write to the preview would show in the comparison.
        const QByteArray previewBefore(reinterpret_cast<const char*>(preview().ScanLine(0)), 48);
        press(Qt::Key_Right);
        TestWindows::click(Form2->ok);
        // One refusal for the key and one for "ok".
        QCOMPARE(f.modal.messages, QStringList(2, "The image needs to be converted to grey tone!"));
        QCOMPARE(snapshot(), before);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(preview().ScanLine(0)), 48),
                 previewBefore);

        // Grey tone of the new picture: the sizes still differ from the preview's.
        TestWindows::click(Form1->Button2);
        // The conversion itself changed the state, so a new reference is taken. The preview is
        // still 16 x 16 against a 40 x 30 picture, and the next key brings the third refusal.
        const Snapshot greyed = snapshot();
        press(Qt::Key_Right);
        QCOMPARE(f.modal.messages.size(), 3);
        QCOMPARE(snapshot(), greyed);
        // The command prepares the window for the new picture and it works again.
        TestWindows::click(Form1->Button3);
        press(Qt::Key_Right);
        // Still three: this key was accepted. The new picture fits the 286 x 283 view, so the
        // preview takes its full width of 40.
        QCOMPARE(f.modal.messages.size(), 3);
        QCOMPARE(preview().Width(), 40);
    }
};

GREYLAB_TEST_MAIN(ThresholdingTest)
#include "tst_thresholding.moc"
