// The main window: open, save, the status line and Grey Tone, through the modal seam.

#include <QDir>
#include <QFile>

#include "tests/ui/support/ExpectedFiles.h"
#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

// A picture whose three channels differ everywhere, so that the grey rule is exercised.
Bgr colour(int row, int col) {
    // The casts keep the low byte, so wide pictures still get a value in each channel. At row 0,
    // column 599 the second one is 599 * 13 + 5 = 7792, stored as 112.
    return {std::uint8_t(row * 7 + col), std::uint8_t(col * 13 + 5),
            std::uint8_t((row * col) % 256)};
}
// The channels are promoted to int before the sum, so up to 765 fits, and the division drops the
// remainder. For row 10, column 10 the channels are 80, 135 and 100, which give 315 / 3 = 105.
std::uint8_t greyOf(int row, int col) {
    const Bgr p = colour(row, col);
    return std::uint8_t((p.b + p.g + p.r) / 3);
}

// Replaces whatever the file held, since WriteOnly truncates it. The bytes are flushed and the
// file closed when it goes out of scope, so a caller may open it at once. A failed QVERIFY marks
// the test as failed but returns only from this helper.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// The class has no members of its own. Each test builds a TestWindows first and then works on the
// global Form1 and WorkingState, so no test may rely on what another one left there. A slot ending
// in _data supplies the rows for the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // A picture is opened first, so that a cancelled dialog has a loaded state it could disturb.
    void openCancelledChangesNothing() {
        TestWindows w;
        w.openFile(w.writeBmp("a.bmp", makeBitmap24(5, 4, colour)));
        const Snapshot before = snapshot();
        w.modal.answerOpen(std::nullopt);
        TestWindows::click(Form1->Button1);
        QCOMPARE(snapshot(), before);
        QVERIFY(w.modal.messages.isEmpty() && w.modal.errors.isEmpty());
        // Two entries are expected because the successful open and the cancelled one each ask
        // through the dialog.
        QCOMPARE(w.modal.openFilters,
                 QStringList({"BMP files (*.bmp)|*.BMP", "BMP files (*.bmp)|*.BMP"}));
    }

    // The picture is 600 wide and 500 high, and the two sizes differ on purpose: a swap of rows
    // and columns would show in the matrix checks.
    void openFillsBothViewsWithIndependentCopiesAndTheStatusLine() {
        TestWindows w;
        const QString file = w.writeBmp("picture.BMP", makeBitmap24(600, 500, colour));
        w.openFile(file);
        QVERIFY(w.modal.errors.isEmpty());
        QVERIFY(WorkingState.ImageLoaded);
        QVERIFY(!WorkingState.GreyConverted);
        QCOMPARE(Form1->StatusBar1->SimpleText(), file);
        QCOMPARE(WorkingState.GreyMatrix().rows(), 500);
        QCOMPARE(WorkingState.GreyMatrix().cols(), 600);
        // The filter matrix is made only when a selection needs one kept apart.
        QCOMPARE(WorkingState.FilterMatrix.rows(), 0);
        TBitmap& source = Form1->Image1->Picture().Bitmap();
        TBitmap& result = Form1->Image2->Picture().Bitmap();
        QCOMPARE(source.PixelFormat(), pf24bit);
        // Different addresses for row 0 mean that the views do not share a pixel buffer. Grey Tone
        // writes into the result view, so a shared buffer would turn the source grey as well.
        QVERIFY(source.ScanLine(0) != result.ScanLine(0));
        // The top row of the picture is row 0 although the file stores it last.
        QCOMPARE(pixelAt(source, 0, 599).r, colour(0, 599).r);
        QCOMPARE(pixelAt(result, 499, 3).g, colour(499, 3).g);

        // The two references taken above are read again after the click, so the views must keep
        // the same TBitmap objects. At (10, 10) the blue channel is 80 and the grey 105, so the
        // two checks cannot both pass on one shared picture.
        TestWindows::click(Form1->Button2);
        QCOMPARE(pixelAt(source, 10, 10).b, colour(10, 10).b);  // the source view is never written
        QCOMPARE(pixelAt(result, 10, 10).b, greyOf(10, 10));
    }

    void openFailuresShowTheirTextAndChangeNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        // The content starts with BM, yet the extension's message is the one expected, so the name
        // is judged before the content.
        QTest::newRow("unknown extension")
            << "x.png" << QByteArray("BM") << "Unknown picture file extension (.png)";
        QTest::newRow("extension as typed")
            << "x.Png" << QByteArray("BM") << "Unknown picture file extension (.Png)";
        QTest::newRow("no extension")
            << "noext" << QByteArray("BM") << "Unknown picture file extension (.)";
        // Here %1 stands for the full path, which is known only once the test has its folder.
        QTest::newRow("missing file") << "missing.bmp" << QByteArray() << "Cannot open file %1.";
        QTest::newRow("1 byte") << "short.bmp" << QByteArray("B") << "Stream read error.";
        // A BMP file header takes 14 bytes, so 13 is the longest content that still cuts it short.
        QTest::newRow("13 bytes") << "short.bmp" << QByteArray(13, 'B') << "Stream read error.";
        // At 27 bytes this text is long enough for the file header, so the refusal comes from the
        // missing BM mark and not from a short read.
        QTest::newRow("not BM") << "text.bmp" << QByteArray("hello, this is not a bitmap")
                                << "Bitmap image is not valid.";
    }
    void openFailuresShowTheirTextAndChangeNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        TestWindows w;
        // The failing open starts from a converted picture, so a lost grey tone would show in the
        // snapshot as well as a lost picture.
        w.openAndGrey(w.writeBmp("good.bmp", makeBitmap24(7, 3, colour)));
        const Snapshot before = snapshot();
        const QString file = w.path(name);
        if (name != "missing.bmp") writeRaw(file, content);
        w.openFile(file);
        // The path is filled in only where the text has a place marker, because QString::arg warns
        // when there is none.
        QCOMPARE(w.modal.errors, QStringList{error.contains("%1") ? error.arg(file) : error});
        QCOMPARE(snapshot(), before);
    }

    void hostileSizesFailWithoutChangingAnything() {
        TestWindows w;
        w.openFile(w.writeBmp("good.bmp", makeBitmap24(4, 4, colour)));
        const Snapshot before = snapshot();
        // A header that asks for 100000 × 100000 pixels in a file of a few dozen bytes.
        QByteArray file = expectedBmp24(1, 1, [](int, int, int) { return std::uint8_t(9); });
        const std::uint32_t huge = 100000;
        // Bytes 18 to 21 of a BMP file hold the width and 22 to 25 the height, lowest byte first.
        // 100000 is 0x000186A0, so each field becomes A0 86 01 00.
        for (int k = 0; k < 4; ++k) {
            file[18 + k] = char((huge >> (8 * k)) & 0xFF);
            file[22 + k] = char((huge >> (8 * k)) & 0xFF);
        }
        writeRaw(w.path("huge.bmp"), file);
        w.openFile(w.path("huge.bmp"));
        // Just one non-empty error is required; its wording is left open here, unlike in the table
        // of failures above.
        QCOMPARE(w.modal.errors.size(), 1);
        QVERIFY(!w.modal.errors.first().isEmpty());
        QCOMPARE(snapshot(), before);
    }

    // The first click is answered with a path and the second with a cancel, and both must end in
    // the same message. The chosen path must not come into being either.
    void saveWithNothingOpenedIsRefusedAfterOkAndCancelAlike() {
        TestWindows w;
        const QString target = w.path("never.bmp");
        w.modal.answerSave(target);
        TestWindows::click(Form1->Button5);
        w.modal.answerSave(std::nullopt);
        TestWindows::click(Form1->Button5);
        QCOMPARE(w.modal.messages, QStringList({"There is no image to be saved!!!",
                                                "There is no image to be saved!!!"}));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(w.modal.unexpectedDialogs, 0);
    }

    void saveWritesThePictureAsOpenedThenAsGreyAndShowsThePath() {
        TestWindows w;
        const int width = 5, height = 3;  // 15 bytes a row: one filler byte
        w.openFile(w.writeBmp("in.bmp", makeBitmap24(width, height, colour)));
        const QString asOpened =
            w.path("as opened");  // no extension: written as a BMP all the same
        w.modal.answerSave(asOpened);
        TestWindows::click(Form1->Button5);
        // The file stores blue, green and red in that order, so channel index 0 is blue and 2 is
        // red.
        QCOMPARE(readFile(asOpened), expectedBmp24(width, height, [](int r, int c, int ch) {
                     const Bgr p = colour(r, c);
                     return ch == 0 ? p.b : ch == 1 ? p.g : p.r;
                 }));
        QCOMPARE(Form1->StatusBar1->SimpleText(), asOpened);

        TestWindows::click(Form1->Button2);
        const QString grey = w.path("grey.bmp");
        // The old content is longer than the new picture, whose pixel rows take 3 * 16 = 48 bytes,
        // so a tail left behind by the save would break the comparison.
        writeRaw(grey, QByteArray(1000, 'x'));  // replaced without a question
        w.modal.answerSave(grey);
        TestWindows::click(Form1->Button5);
        QCOMPARE(readFile(grey), expectedGreyBmp24(width, height, greyOf));
        QCOMPARE(Form1->StatusBar1->SimpleText(), grey);
        QVERIFY(w.modal.messages.isEmpty() && w.modal.errors.isEmpty());

        const Snapshot before = snapshot();
        w.modal.answerSave(std::nullopt);  // cancelled with an image: nothing at all
        TestWindows::click(Form1->Button5);
        QCOMPARE(snapshot(), before);
        QVERIFY(w.modal.messages.isEmpty());
    }

    void aSaveThatFailsReportsItAndKeepsTheState() {
        TestWindows w;
        w.openAndGrey(w.writeBmp("in.bmp", makeBitmap24(4, 4, colour)));
        const Snapshot before = snapshot();
        // The folder is never made, so creating the file in it has to fail.
        const QString target = w.path("no such folder/out.bmp");
        w.modal.answerSave(target);
        TestWindows::click(Form1->Button5);
        QCOMPARE(w.modal.errors, QStringList{"Cannot create file " + target + "."});
        QCOMPARE(snapshot(), before);
        QVERIFY(!QFile::exists(target));
    }

    void greyToneFollowsTheRuleOnGivenPixels() {
        TestWindows w;
        const Bgr pixels[] = {
            {10, 20, 31}, {255, 255, 254}, {0, 0, 2}, {255, 255, 255}, {77, 77, 77}};
        // The rule truncates and does not round: 61 / 3 gives 20, 764 / 3 gives 254 although
        // 254.67 is nearer to 255, and 2 / 3 gives 0. Equal channels keep their value.
        const std::uint8_t greys[] = {20, 254, 0, 255, 77};
        w.openAndGrey(
            w.writeBmp("p.bmp", makeBitmap24(5, 1, [&](int, int c) { return pixels[c]; })));
        QVERIFY(WorkingState.GreyConverted);
        // The matrix and the result view hold the grey separately, so both are checked, the view
        // in all three channels.
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(WorkingState.GreyMatrix()[0][c], greys[c]);
            const Bgr p = pixelAt(Form1->Image2->Picture().Bitmap(), 0, c);
            QCOMPARE(p.b, greys[c]);
            QCOMPARE(p.g, greys[c]);
            QCOMPARE(p.r, greys[c]);
        }
    }

    void greyToneRefusals_data() {
        QTest::addColumn<int>("bits");  // 0: nothing opened; -1: an empty picture
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing opened") << 0 << "You need to load an image first!";
        QTest::newRow("8 bits") << 8 << "Only RBG image is processed!";
        QTest::newRow("32 bits") << 32 << "Only RBG image is processed!";
        QTest::newRow("empty picture") << -1 << "Only RBG image is processed!";
    }
    void greyToneRefusals() {
        QFETCH(int, bits);
        QFETCH(QString, message);
        TestWindows w;
        // A file of zero bytes counts as loaded but has no rows, so the refusal comes from the
        // picture and not from a missing one.
        if (bits == -1) {
            writeRaw(w.path("empty.bmp"), QByteArray());
            w.openFile(w.path("empty.bmp"));
            QCOMPARE(WorkingState.GreyMatrix().rows(), 0);
            QVERIFY(WorkingState.ImageLoaded);
        } else if (bits > 0) {
            TBitmap bitmap;
            bitmap.SetShape(6, 4, bits == 8 ? pf8bit : pf32bit);
            // An 8-bit picture needs its colour table to be written as a file; the colours do not
            // matter here, so the entries stay zero.
            if (bits == 8) bitmap.SetPalette(std::vector<TRGBQuad>(256));
            w.openFile(w.writeBmp("deep.bmp", bitmap));
        }
        QVERIFY(w.modal.errors.isEmpty());
        const Snapshot before = snapshot();
        TestWindows::click(Form1->Button2);
        QCOMPARE(w.modal.messages, QStringList{message});
        QCOMPARE(snapshot(), before);
        // Still not converted: the other commands keep refusing.
        TestWindows::click(Form1->Button3);
        // Thresholding opens its window only for a converted picture, so a hidden Form2 shows that
        // the refused Grey Tone did not set the flag.
        QVERIFY(!Form2->isVisible());
    }

    void greyToneTwiceAndAfterASecondOpenOfAnotherSize() {
        TestWindows w;
        w.openAndGrey(w.writeBmp("a.bmp", makeBitmap24(9, 7, colour)));
        const Snapshot once = snapshot();
        // A second pass must change nothing: three equal channels g give (g + g + g) / 3 = g, and
        // the source still yields the same greys.
        TestWindows::click(Form1->Button2);
        QCOMPARE(snapshot(), once);

        w.openFile(w.writeBmp("b.bmp", makeBitmap24(3, 11, colour)));
        QVERIFY(!WorkingState.GreyConverted);
        TestWindows::click(Form1->Button3);
        QCOMPARE(w.modal.messages, QStringList{"The image needs to be converted to grey tone!"});
        TestWindows::click(Form1->Button2);
        // The new picture is narrower and higher than the first, so a matrix kept at the old 7
        // rows and 9 columns would be noticed. Cell [10][2] is its last one, with (72 + 31 + 20) /
        // 3 = 41.
        QCOMPARE(WorkingState.GreyMatrix().rows(), 11);
        QCOMPARE(WorkingState.GreyMatrix().cols(), 3);
        QCOMPARE(WorkingState.GreyMatrix()[10][2], greyOf(10, 2));
        QCOMPARE(firstGreyMismatch(Form1->Image2->Picture().Bitmap(), WorkingState.GreyMatrix()),
                 QString());
    }

    void aZeroLengthFileOpensAsAnEmptyPictureAndSavesAsAnEmptyFile() {
        TestWindows w;
        writeRaw(w.path("empty.bmp"), QByteArray());
        w.openFile(w.path("empty.bmp"));
        QVERIFY(WorkingState.ImageLoaded);
        QCOMPARE(Form1->StatusBar1->SimpleText(), w.path("empty.bmp"));
        const QString out = w.path("out.bmp");
        // Old content is put there first, so that a save which writes nothing must still empty the
        // file. Existence is checked apart from the size, so that the zero speaks of a real file.
        writeRaw(out, "old content");
        w.modal.answerSave(out);
        TestWindows::click(Form1->Button5);
        QVERIFY(QFile::exists(out));
        QCOMPARE(readFile(out).size(), 0);
    }
};

GREYLAB_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
