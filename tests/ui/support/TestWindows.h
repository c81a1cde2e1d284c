#pragma once
// The window set for a test: the three windows made afresh with the working state at its
// start values, a scripted modal seam, and helpers to write fixture pictures and read back
// what the windows hold.

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "platform/graphics/TBitmap.h"
#include "platform/widgets/TApplication.h"
#include "session/ImageState.h"
#include "tests/ui/support/ScriptedModal.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace greylab::testing {

struct Bgr {
    std::uint8_t b, g, r;
};

// A 24-bit bitmap whose pixel (row, col) is `pixel(row, col)`.
TBitmap makeBitmap24(int width, int height, const std::function<Bgr(int, int)>& pixel);
// The same picture with every pixel grey value `grey(row, col)`.
TBitmap makeGreyBitmap24(int width, int height, const std::function<std::uint8_t(int, int)>& grey);

class TestWindows {
  public:
    TestWindows();
    ~TestWindows();

    ScriptedModal modal;
    QTemporaryDir dir;

    // A path inside the test's own folder.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes `bitmap` as a BMP file under `name` and returns its full path.
    QString writeBmp(const QString& name, const TBitmap& bitmap) const;

    // Clicks a button with the mouse, as a user would.
    static void click(QAbstractButton* button);
    // "open" answered with `file`, then "Grey Tone".
    void openFile(const QString& file);
    void openAndGrey(const QString& file);
};

// Pixel (row, col) of a 24-bit bitmap, and whether every pixel of it is grey `expected`.
Bgr pixelAt(const TBitmap& bitmap, int row, int col);
QString firstGreyMismatch(const TBitmap& bitmap, const ByteMatrix& expected);
// The same for a bitmap that shows the top-left part of `expected` (a preview).
QString firstShownMismatch(const TBitmap& bitmap, const ByteMatrix& expected);
QByteArray readFile(const QString& path);

}  // namespace greylab::testing

// A Qt Test main that runs the tests inside the real application object, so that failures
// escaping a handler reach its error box as they do in the program.
#define GREYLAB_TEST_MAIN(TestClass)            \
    int main(int argc, char** argv) {           \
        greylab::TApplication app(argc, argv);  \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }

namespace greylab::testing {

// Everything an open, a refusal or a failure may change, for "nothing changed" checks.
struct Snapshot {
    bool imageLoaded = false;
    bool greyConverted = false;
    std::int32_t threshold = 0;
    QByteArray greyMatrix, filterMatrix;  // rows × cols then every cell
    QByteArray sourceView, resultView;    // each view's picture as a file image
    QString status;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
Snapshot snapshot();

}  // namespace greylab::testing
