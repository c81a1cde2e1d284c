/*
 * Makes test pictures, drives the application's forms by mouse clicks and compares what they show
 * with expected grey values. The forms and WorkingState are globals, which a TestWindows sets up
 * and clears again, so the click helpers and snapshot need one alive. The mismatch functions
 * return an empty string when everything agrees, otherwise the first difference as text. snapshot
 * turns the state and both views into plain values that can be compared later.
 */
#include "tests/ui/support/TestWindows.h"

#include <QFile>

#include "platform/graphics/TPicture.h"

namespace greylab::testing {

// The size is given width first, but pixel is called with the row first and then the column.
TBitmap makeBitmap24(int width, int height, const std::function<Bgr(int, int)>& pixel) {
    TBitmap bitmap;
    bitmap.SetShape(width, height, pf24bit);
    for (int i = 0; i < height; ++i) {
        std::uint8_t* row = bitmap.ScanLine(i);
        for (int j = 0; j < width; ++j) {
            const Bgr p = pixel(i, j);
            row[3 * j] = p.b;
            row[3 * j + 1] = p.g;
            row[3 * j + 2] = p.r;
        }
    }
    return bitmap;
}

TBitmap makeGreyBitmap24(int width, int height, const std::function<std::uint8_t(int, int)>& grey) {
    return makeBitmap24(width, height, [&](int i, int j) {
        const std::uint8_t v = grey(i, j);
        return Bgr{v, v, v};
    });
}

TestWindows::TestWindows() {
    // The state is global, so whatever an earlier test left is replaced before the forms are made;
    // only its Blocks() carries over.
    WorkingState = ImageState(WorkingState.Blocks());
    auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
    app->CreateForm(Form1);
    app->CreateForm(Form2);
    app->CreateForm(Form3);
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

TestWindows::~TestWindows() {
    delete Form3;
    delete Form2;
    delete Form1;
    // These pointers outlive this object and must not go on pointing at deleted forms.
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    WorkingState = ImageState(WorkingState.Blocks());
}

QString TestWindows::writeBmp(const QString& name, const TBitmap& bitmap) const {
    const QString file = path(name);
    saveBitmapFile(bitmap, file.toStdString());
    return file;
}

void TestWindows::click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void TestWindows::openFile(const QString& file) {
    // The answer has to be waiting when the click brings up the dialog; with an empty queue the
    // dialog would count as unexpected and be cancelled.
    modal.answerOpen(file);
    click(Form1->Button1);
}

void TestWindows::openAndGrey(const QString& file) {
    openFile(file);
    click(Form1->Button2);
}

Bgr pixelAt(const TBitmap& bitmap, int row, int col) {
    // Three bytes a pixel, so the bitmap must be 24-bit: column 2 starts at byte 6.
    const std::uint8_t* p = bitmap.ScanLine(row) + 3 * col;
    return {p[0], p[1], p[2]};
}

namespace {
// Walks the bitmap's extent, not the matrix's, so expected must be at least as large; both callers
// check that first. Rows are walked from the top, each from the left.
QString firstMismatchIn(const TBitmap& bitmap, const ByteMatrix& expected) {
    for (int i = 0; i < bitmap.Height(); ++i)
        for (int j = 0; j < bitmap.Width(); ++j) {
            const Bgr p = pixelAt(bitmap, i, j);
            const std::uint8_t v = expected[i][j];
            if (p.b != v || p.g != v || p.r != v)
                return QStringLiteral("pixel (%1,%2) is %3,%4,%5, expected %6")
                    .arg(i)
                    .arg(j)
                    .arg(p.b)
                    .arg(p.g)
                    .arg(p.r)
                    .arg(v);
        }
    return {};
}
}  // namespace

QString firstGreyMismatch(const TBitmap& bitmap, const ByteMatrix& expected) {
    if (bitmap.Height() != expected.rows() || bitmap.Width() != expected.cols())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(bitmap.Width())
            .arg(bitmap.Height())
            .arg(expected.cols())
            .arg(expected.rows());
    return firstMismatchIn(bitmap, expected);
}

// Accepts a bitmap smaller than the matrix and compares it with the top-left part: a 2x2 bitmap is
// held against rows and columns 0 and 1.
QString firstShownMismatch(const TBitmap& bitmap, const ByteMatrix& expected) {
    if (bitmap.Height() > expected.rows() || bitmap.Width() > expected.cols())
        return QStringLiteral("size %1x%2, larger than %3x%4")
            .arg(bitmap.Width())
            .arg(bitmap.Height())
            .arg(expected.cols())
            .arg(expected.rows());
    return firstMismatchIn(bitmap, expected);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace greylab::testing

#include "platform/graphics/BitmapBytes.h"

namespace greylab::testing {

namespace {
QByteArray matrixBytes(const ByteMatrix& m) {
    // The size goes in front so that matrices with the same bytes but different shapes, such as
    // 2x3 and 3x2, compare unequal.
    QByteArray out = QByteArray::number(m.rows()) + 'x' + QByteArray::number(m.cols()) + ':';
    for (int i = 0; i < m.rows(); ++i) out.append(reinterpret_cast<const char*>(m[i]), m.cols());
    return out;
}
QByteArray viewBytes(TImage* view) {
    if (!view->Picture().HasGraphic()) return "none";
    const std::vector<std::uint8_t> file = encodeBmp(view->Picture().Bitmap());
    return QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
}
}  // namespace

// The values fill the fields of Snapshot by position, so their order must follow its declaration.
Snapshot snapshot() {
    return {WorkingState.ImageLoaded,
            WorkingState.GreyConverted,
            WorkingState.Threshold,
            matrixBytes(WorkingState.GreyMatrix()),
            matrixBytes(WorkingState.FilterMatrix),
            viewBytes(Form1->Image1),
            viewBytes(Form1->Image2),
            Form1->StatusBar1->SimpleText()};
}

}  // namespace greylab::testing
