// The filtering window: the list by mouse and keyboard, the mask grid, the preview of the
// convolution, "ok" that chains, "close", and a window left shown while another image opens.

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

// Drives the filtering window with simulated clicks and keys and compares its pictures with
// convolve3x3 run directly on the same grey matrix. Each test starts from a Fixture, which opens a
// textured picture, turns it grey and shows the window. Picking a row fills the mask grid and the
// preview; "ok" then moves the filtered image into the main window and the working state. Because
// "ok" replaces the grey matrix, expected results are computed before it is pressed.
std::uint8_t texture(int row, int col) {
    return std::uint8_t((row * 37 + col * 91 + row * col) % 256);
}

// Both read the windows at the moment of the call, so each check fetches the picture again after a
// click.
TBitmap& preview() { return Form3->Image1->Picture().Bitmap(); }
TBitmap& result() { return Form1->Image2->Picture().Bitmap(); }

// Cell takes the column first. Reading row by row puts cell (row, col) at index 3 * row + col, the
// order of the mask coefficients.
QStringList gridTexts() {
    QStringList texts;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) texts << Form3->StringGrid1->Cell(col, row);
    return texts;
}

// visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the list
// itself. The row has to be scrolled into view, or the click misses it.
void clickRow(int row) {
    const QRect cell = Form3->ListBox1->visualItemRect(Form3->ListBox1->item(row));
    QTest::mouseClick(Form3->ListBox1->viewport(), Qt::LeftButton, {}, cell.center());
}

// `grey` filtered by mask k, as the window computes it into a matrix cleared to 0.
ByteMatrix filtered(const ByteMatrix& grey, int k) {
    // Masks lie one after another, nine coefficients each, so mask 3 starts at index 27.
    ByteMatrix out(grey.rows(), grey.cols());
    convolve3x3(grey, grey.rows(), grey.cols(), &FilterMasks[9 * k], k == kUnsharpMask, out);
    return out;
}

// Gives the expectation its own storage, so it still holds the old values after "ok" has replaced
// the working matrix.
ByteMatrix copyOf(const ByteMatrix& m) {
    ByteMatrix out(m.rows(), m.cols());
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j) out[i][j] = m[i][j];
    return out;
}

// The base constructor has made the windows before this body uses them. Afterwards the filtering
// window is shown with no row picked. The default 23 x 17 fits the preview whole, so tests can
// compare every pixel; unequal sides also expose swapped rows and columns.
class Fixture : public TestWindows {
  public:
    explicit Fixture(int width = 23, int height = 17) {
        openAndGrey(writeBmp("texture.bmp", makeGreyBitmap24(width, height, texture)));
        click(Form1->Button4);
    }
};

}  // namespace

class FilteringTest : public QObject {
    Q_OBJECT
  private slots:
    void theFirstShowingShowsTheGreyImageAndNoMask() {
        Fixture f;
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->ListBox1->ItemIndex(), -1);
        QCOMPARE(gridTexts(), QStringList(9, QString()));
        // An empty string means that no pixel differs.
        QCOMPARE(firstGreyMismatch(preview(), WorkingState.GreyMatrix()), QString());
        QCOMPARE(Form3->ListBox1->count(), kMaskCount);
        for (int k = 0; k < kMaskCount; ++k)
            QCOMPARE(Form3->ListBox1->item(k)->text().toStdString(),
                     std::string(FilterMaskNames[std::size_t(k)]));
    }

    void selectingARowShowsTheMaskAndPreviewsTheConvolution_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("grid");
        QTest::newRow("smooth") << 0 << QStringList{"1", "1", "1", "1", "1", "1", "1", "1", "1"};
        QTest::newRow("Sobel X") << 3
                                 << QStringList{"1", "2", "1", "0", "0", "0", "-1", "-2", "-1"};
        QTest::newRow("Frei & Chen X looks like Prewitt X")
            << 5 << QStringList{"1", "1", "1", "0", "0", "0", "-1", "-1", "-1"};
        QTest::newRow("Frei & Chen Y looks like Prewitt Y")
            << 6 << QStringList{"1", "0", "-1", "1", "0", "-1", "1", "0", "-1"};
        QTest::newRow("Laplacian II")
            << 8 << QStringList{"1", "1", "1", "1", "-8", "1", "1", "1", "1"};
        QTest::newRow("unsharp") << 9
                                 << QStringList{"0", "-1", "0", "-1", "5", "-1", "0", "-1", "0"};
    }
    void selectingARowShowsTheMaskAndPreviewsTheConvolution() {
        QFETCH(int, row);
        QFETCH(QStringList, grid);
        Fixture f;
        const ByteMatrix expected = filtered(WorkingState.GreyMatrix(), row);
        clickRow(row);
        QCOMPARE(Form3->ListBox1->ItemIndex(), row);
        QCOMPARE(gridTexts(), grid);
        // The grid text alone cannot identify a mask: rows 2 and 6 both read 1, 0, -1 on each
        // line. The stored coefficients are therefore compared too, for row 5 those at indices 45
        // to 53.
        for (int k = 0; k < 9; ++k)
            QCOMPARE(WorkingState.CurrentMask()[static_cast<std::size_t>(k)],
                     FilterMasks[9 * row + k]);
        QCOMPARE(firstGreyMismatch(preview(), expected), QString());
        QCOMPARE(f.modal.messages, QStringList());
        // What the preview shows is what "ok" applies.
        TestWindows::click(Form3->Button1);
        QCOMPARE(firstGreyMismatch(result(), expected), QString());
    }

    void theKeyboardSelectsRowsToo() {
        Fixture f;
        Form3->ListBox1->setFocus();
        QTest::keyClick(Form3->ListBox1, Qt::Key_Home);
        QTest::keyClick(Form3->ListBox1, Qt::Key_Down);
        QCOMPARE(Form3->ListBox1->ItemIndex(), 1);
        QCOMPARE(firstGreyMismatch(preview(), filtered(WorkingState.GreyMatrix(), 1)), QString());
        // Typed letters add up to a prefix search. Row 8 starts with "Lap" as well, but the search
        // going down from row 1 meets row 7 first and stays there while it still matches.
        QTest::keyClicks(Form3->ListBox1, "Lap");
        QCOMPARE(Form3->ListBox1->ItemIndex(), 7);
        QCOMPARE(gridTexts(), QStringList({"0", "1", "0", "1", "-4", "1", "0", "1", "0"}));
        QCOMPARE(firstGreyMismatch(preview(), filtered(WorkingState.GreyMatrix(), 7)), QString());
    }

    void okMakesTheFilteredImageTheWorkingImageAndChains() {
        Fixture f;
        const ByteMatrix once = filtered(WorkingState.GreyMatrix(), 0);
        clickRow(0);
        TestWindows::click(Form3->Button1);
        QVERIFY(!Form3->isVisible());
        QCOMPARE(firstGreyMismatch(result(), once), QString());
        QCOMPARE(firstGreyMismatch(result(), WorkingState.GreyMatrix()), QString());
        // The result still counts as grey, so the window can be opened again without another "Grey
        // Tone".
        QVERIFY(WorkingState.GreyConverted);

        // The command again and another row: the new mask works on the filtered image.
        TestWindows::click(Form1->Button4);
        QCOMPARE(firstGreyMismatch(preview(), once), QString());
        QCOMPARE(gridTexts().first(), QString("1"));  // the grid keeps the last mask
        // Starts from the first result, not from the opened picture; a second pass that went back
        // to the original grey values would fail here.
        ByteMatrix twice = filtered(once, 4);
        // The borders keep what the first filtering left there (the matrix's start value).
        clickRow(4);
        TestWindows::click(Form3->Button1);
        QCOMPARE(firstGreyMismatch(result(), twice), QString());
    }

    void okWithoutASelectionSinceThePreviewWasPreparedChangesNothing() {
        Fixture f;
        clickRow(3);
        TestWindows::click(Form3->Button2);  // close
        QVERIFY(!Form3->isVisible());
        // Row 3 was previewed before the close. An "ok" after reopening must not apply that old
        // result, so the state is held against this one.
        const Snapshot closed = snapshot();
        TestWindows::click(Form1->Button4);
        QCOMPARE(firstGreyMismatch(preview(), WorkingState.GreyMatrix()), QString());
        TestWindows::click(Form3->Button1);  // ok at once
        QVERIFY(!Form3->isVisible());
        QCOMPARE(snapshot(), closed);

        // Selecting the same row again previews and applies it.
        TestWindows::click(Form1->Button4);
        const ByteMatrix expected = filtered(WorkingState.GreyMatrix(), 3);
        clickRow(3);
        QCOMPARE(firstGreyMismatch(preview(), expected), QString());
        TestWindows::click(Form3->Button1);
        QCOMPARE(firstGreyMismatch(result(), expected), QString());
    }

    void filteringAfterThresholdingWorksOnTheBinarisedImage() {
        Fixture f;
        // The fixture leaves the filtering window open, so it is closed before thresholding
        // starts.
        TestWindows::click(Form3->Button2);
        TestWindows::click(Form1->Button3);
        Form2->ScrollBar1->setFocus();
        QTest::keyClick(Form2->ScrollBar1, Qt::Key_End);  // threshold 100
        TestWindows::click(Form2->ok);
        // A value equal to the threshold turns white. For example, texture(0, 1) is 91 and becomes
        // 0, while texture(1, 1) is 129 and becomes 255.
        for (int i = 0; i < WorkingState.GreyMatrix().rows(); ++i)
            for (int j = 0; j < WorkingState.GreyMatrix().cols(); ++j)
                QVERIFY(WorkingState.GreyMatrix()[i][j] == (texture(i, j) >= 100 ? 255 : 0));
        const ByteMatrix binary = copyOf(WorkingState.GreyMatrix());
        TestWindows::click(Form1->Button4);
        clickRow(8);
        TestWindows::click(Form3->Button1);
        QCOMPARE(firstGreyMismatch(result(), filtered(binary, 8)), QString());
    }

    void anImageLargerThanThePreviewIsFilteredWhole() {
        Fixture f(350, 300);
        QCOMPARE(Form3->Image1->size(), QSize(281, 281));
        const ByteMatrix expected = filtered(WorkingState.GreyMatrix(), 9);
        clickRow(9);
        // The preview holds what its view shows, the top-left 281 x 281.
        QCOMPARE(preview().Width(), 281);
        QCOMPARE(preview().Height(), 281);
        // The preview is smaller than the 350 x 300 matrix, so only the shown part is compared
        // here; the result after "ok" is checked in full.
        QCOMPARE(firstShownMismatch(preview(), expected), QString());
        TestWindows::click(Form3->Button1);
        QCOMPARE(firstGreyMismatch(result(), expected), QString());
    }

    void aWindowLeftShownWhileAnotherImageIsOpenedRefusesAndTouchesNothing() {
        Fixture f;
        clickRow(2);
        // Opening without "Grey Tone" leaves the new picture unconverted while the window still
        // shows the old one. The 8 x 9 size also differs from the old 23 x 17.
        f.openFile(f.writeBmp("other.bmp", makeGreyBitmap24(8, 9, texture)));
        const Snapshot before = snapshot();
        clickRow(5);
        TestWindows::click(Form3->Button1);
        // One message comes from the row click and one from "ok".
        QCOMPARE(f.modal.messages, QStringList(2, "The image needs to be converted to grey tone!"));
        QCOMPARE(snapshot(), before);
        // The grid still holds the mask of row 2; row 5 would have put 1, 1, 1 on its first line.
        QCOMPARE(gridTexts(), QStringList({"1", "0", "-1", "1", "0", "-1", "1", "0", "-1"}));
        QVERIFY(Form3->isVisible());
    }
};

// Widgets need the application object first. The macro creates it before the tests run, and the
// windows are made later, inside each test.
GREYLAB_TEST_MAIN(FilteringTest)
#include "tst_filtering.moc"
