// What a view paints of a bitmap: its visible top-left part, in the colours every depth
// stands for (palette entries, channels scaled from their masks, a 24-bit row as it is).

#include <QtTest>

#include "platform/widgets/BitmapImage.h"
#include "platform/widgets/TApplication.h"

using namespace greylab;

// Fills a 7 x 5 bitmap with a known code per pixel at each of five depths, asks visibleImage for a
// smaller view and compares the two pixel by pixel. The _data method supplies the depths, and Qt
// Test runs the test method once for each row. The switch that writes and the lambda that predicts
// start from the same code, so a change to one needs the matching change to the other.
class BitmapImageTest : public QObject {
    Q_OBJECT
  private slots:
    void eachDepthPaintsItsColours_data() {
        QTest::addColumn<int>("depth");
        QTest::newRow("8-bit palette") << 8;
        QTest::newRow("4-bit palette") << 4;
        QTest::newRow("16-bit 5-5-5") << 16;
        QTest::newRow("32-bit") << 32;
        QTest::newRow("24-bit") << 24;
    }
    void eachDepthPaintsItsColours() {
        QFETCH(int, depth);
        TBitmap bitmap;
        bitmap.SetShape(7, 5, pixelFormatForBits(depth));
        std::vector<TRGBQuad> palette(16);
        for (int k = 0; k < 16; ++k)
            palette[std::size_t(k)] = {std::uint8_t(k * 16), std::uint8_t(255 - k), std::uint8_t(k),
                                       0};
        // Codes stay below 16, so 16 entries are enough for both palette depths. Entry 3 is blue
        // 48, green 252, red 3, which must come back as qRgb(3, 252, 48).
        if (depth <= 8) bitmap.SetPalette(palette);
        // Pixel (y, x) gets code c = (y * 7 + x) % 16, written at the bitmap's depth.
        const auto code = [](int y, int x) { return (y * 7 + x) % 16; };
        for (int y = 0; y < 5; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < 7; ++x) {
                const int c = code(y, x);
                switch (depth) {
                    case 4:
                        // Two pixels share a byte, the even x in the high half. The OR keeps the
                        // neighbour already written, so it relies on the row starting at zero.
                        row[x / 2] = std::uint8_t(row[x / 2] | (x % 2 ? c : c << 4));
                        break;
                    case 8:
                        row[x] = std::uint8_t(c);
                        break;
                    case 16: {  // red c, green 31 - c, blue 2c, each 5 bits
                        // For c = 1 the fields are red 1, green 30 and blue 2, so v is 0x07C2,
                        // stored as C2 then 07. Scaling to 255 truncates and gives 8, 246 and 16.
                        const int v = (c << 10) | ((31 - c) << 5) | (2 * c);
                        row[2 * x] = std::uint8_t(v & 0xFF);
                        row[2 * x + 1] = std::uint8_t(v >> 8);
                        break;
                    }
                    case 32:
                        row[4 * x] = std::uint8_t(c * 3);
                        row[4 * x + 1] = std::uint8_t(c * 5);
                        row[4 * x + 2] = std::uint8_t(c * 7);
                        // This byte is no colour. qRgb sets full alpha, so the value turning up as
                        // alpha would fail the comparison.
                        row[4 * x + 3] = 0x77;
                        break;
                    default:
                        row[3 * x] = std::uint8_t(c);
                        row[3 * x + 1] = std::uint8_t(c + 1);
                        row[3 * x + 2] = std::uint8_t(c + 2);
                }
            }
        }
        const auto expected = [&](int y, int x) -> QRgb {
            const int c = code(y, x);
            switch (depth) {
                case 4:
                case 8:
                    return qRgb(c, 255 - c, c * 16);
                case 16:
                    return qRgb(c * 255 / 31, (31 - c) * 255 / 31, 2 * c * 255 / 31);
                case 32:
                    return qRgb(c * 7, c * 5, c * 3);
                default:
                    return qRgb(c + 2, c + 1, c);
            }
        };
        // A view of 4 x 3 shows the top-left 4 x 3 pixels.
        const QImage shown = visibleImage(bitmap, QSize(4, 3));
        QCOMPARE(shown.size(), QSize(4, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) QCOMPARE(shown.pixel(x, y), expected(y, x));
        // A view without width gives a null image.
        QVERIFY(visibleImage(bitmap, QSize(0, 3)).isNull());
    }
};

int main(int argc, char** argv) {
    greylab::TApplication app(argc, argv);
    BitmapImageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bitmap_image.moc"
