// A model-based random test of the three windows. Seeded sequences of the actions a person
// takes (open among pictures of several sizes, an 8-bit one and a missing file, Grey Tone,
// the two secondary windows with their slider, list, "ok" and "close", save) run through
// the real handlers and controls; after every action the windows are compared with a plain,
// eager reference of the rules: every view's pixels (a preview's as far as its view shows
// them), GreyMatrix, the flags and the threshold, the slider, the number, the list, the
// grid, the status line, each saved file and every message.
//
// A failure prints the seed and the shortest failing sequence found by dropping actions.
// GREYLAB_MODEL_SEED=N replays one seed; GREYLAB_MODEL_SEQUENCES=N sets how many run.

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imaging/FilterMasks.h"
#include "platform/graphics/BitmapBytes.h"
#include "platform/graphics/ErrorText.h"
#include "tests/ui/support/ExpectedFiles.h"
#include "tests/ui/support/TestWindows.h"

using namespace greylab;
using namespace greylab::testing;

namespace {

// These texts are compared character for character with what the windows show, so a change of
// wording in the program has to be made here too.
constexpr const char* kNeedsImage = "You need to load an image first!";
constexpr const char* kNeedsGreyTone = "The image needs to be converted to grey tone!";
constexpr const char* kOnlyRgb = "Only RBG image is processed!";
constexpr const char* kNothingToSave = "There is no image to be saved!!!";

// --- the pictures -------------------------------------------------------------------------

struct PictureFile {
    // An action refers to a picture by its index in the list, so the order matters: the first five
    // are 24-bit, then come the 8-bit one and the missing one.
    QString path;
    // When false, nothing was written at the path and the reference expects an error box for it.
    bool exists = true;
};

// Smaller and larger than the previews (286 × 283 and 281 × 281), below the mask's 3 × 3,
// an 8-bit one and a file that is not there.
std::vector<PictureFile>& pictureFiles() {
    // The folder is static so that the files outlive this call and serve every sequence; it is
    // removed when the program ends. It must be declared before the list, whose initialiser writes
    // into it on the first call.
    static QTemporaryDir dir;
    static std::vector<PictureFile> files = [] {
        std::vector<PictureFile> out;
        const auto colour = [](int seed) {
            return [seed](int i, int j) {
                // The product i * j keeps rows from being shifted copies of one another, and the
                // seed sets the pictures apart. For seed 0 at (1, 1) v is 131 + 71 + 1 = 203,
                // which gives the channels 203, 1421 % 256 = 141 and 67 + 1 = 68.
                const auto v = static_cast<unsigned>(i * 131 + j * 71 + seed * 37 + i * j);
                return Bgr{std::uint8_t(v % 251), std::uint8_t((v * 7) % 256),
                           std::uint8_t((v / 3 + static_cast<unsigned>(j)) % 256)};
            };
        };
        const struct {
            const char* name;
            int width, height;
        } sizes[] = {{"small.bmp", 9, 6},
                     {"tiny.bmp", 2, 3},
                     {"mid.bmp", 41, 30},
                     {"large.bmp", 300, 290},
                     {"wide.bmp", 320, 12}};
        int seed = 0;
        for (const auto& s : sizes) {
            const QString path = dir.filePath(s.name);
            saveBitmapFile(makeBitmap24(s.width, s.height, colour(seed++)), path.toStdString());
            out.push_back({path});
        }
        TBitmap eight;
        eight.SetShape(12, 7, pf8bit);
        std::vector<TRGBQuad> palette(256);
        for (int k = 0; k < 256; ++k)
            palette[std::size_t(k)] = {std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k / 2),
                                       0};
        eight.SetPalette(palette);
        // The indices run from 0 to 6 * 12 + 11 = 83, well inside the 256 palette entries.
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 12; ++j) eight.ScanLine(i)[j] = std::uint8_t(i * 12 + j);
        const QString eightPath = dir.filePath("eight.bmp");
        saveBitmapFile(eight, eightPath.toStdString());
        out.push_back({eightPath});
        // Only the name is listed and no file is written, so opening it has to fail.
        out.push_back({dir.filePath("missing.bmp"), false});
        return out;
    }();
    return files;
}

// The saved files lie beside the pictures, as in small.bmp.saved0.bmp. The call to arg binds to
// the literal alone, so a percent sign in the folder's path is left as it is.
QString savePath(int k) { return pictureFiles()[0].path + QStringLiteral(".saved%1.bmp").arg(k); }

// --- the reference ------------------------------------------------------------------------

// A picture as the reference holds it: 24-bit pixels, or the file's bytes for another depth
// (which no command may process).
struct Picture {
    // Rows in bgr are packed without the filler bytes of a BMP, so pixel (i, j) starts at 3 * (i *
    // width + j). The file's bytes are kept because a picture of another depth is expected to be
    // saved exactly as it was read.
    int width = 0, height = 0;
    bool rgb24 = false;
    std::vector<std::uint8_t> bgr;  // rgb24 only, rows top-down, 3 bytes a pixel
    QByteArray file;                // the file as read
};

Picture readPicture(const QString& path) {
    Picture p;
    p.file = readFile(path);
    // The decoder is given a view of p.file's bytes, so that member has to be filled before this
    // line.
    const TBitmap bitmap = decodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(p.file.data()),
                                               std::size_t(p.file.size())));
    p.width = bitmap.Width();
    p.height = bitmap.Height();
    p.rgb24 = bitmap.PixelFormat() == pf24bit;
    // Only 3 * width bytes are taken from each row, which leaves out any filler behind the pixels.
    // For another depth bgr stays empty, so code that indexes it must check rgb24 first.
    if (p.rgb24)
        for (int i = 0; i < p.height; ++i)
            p.bgr.insert(p.bgr.end(), bitmap.ScanLine(i), bitmap.ScanLine(i) + 3 * p.width);
    return p;
}

using Grey = std::vector<std::uint8_t>;  // rows top-down

// The rules as written, one pixel at a time.
std::uint8_t binarised(std::uint8_t g, int t) { return g >= t ? 255 : 0; }

// Mask k is the nine weights from 9 * k on, row by row. The loops leave out the outer cells, which
// stay 0, and a picture below 3 in either direction has no inner cells at all: tiny.bmp, 2 wide,
// gives a filter of zeros.
Grey convolved(const Grey& grey, int height, int width, int k) {
    Grey out(grey.size(), 0);  // cells no convolution writes keep a new matrix's 0
    for (int i = 1; i <= height - 2; ++i)
        for (int j = 1; j <= width - 2; ++j) {
            long double s = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    s += static_cast<long double>(
                             grey[std::size_t((i - 1 + a) * width + j - 1 + b)]) *
                         static_cast<long double>(FilterMasks[9 * k + 3 * a + b]);
            // The order of these steps decides the value. For the unsharp mask a sum of 100
            // becomes 11 after division and truncation and then 99, not 100. The clamp must come
            // before the cast, since converting a floating value outside 0 to 255 to a byte is
            // undefined.
            long double v = std::trunc(s / 9.0L);
            if (k == kUnsharpMask) v *= 9;
            out[std::size_t(i * width + j)] = std::uint8_t(std::clamp(v, 0.0L, 255.0L));
        }
    return out;
}

// The size is stored with the pixels so that stale() can tell later whether the opened picture
// still fits the preview. Until it is prepared, a preview is left out of the comparison.
struct Preview {
    bool prepared = false;
    int height = 0, width = 0;  // the picture size it was prepared for
    Grey pixels;                // the whole preview, as an eager program would hold it
};

// The initial values must match freshly built windows, because run() starts both sides together
// and compares them after the first action. Pictures and greys are held by value, so a change to
// the result never reaches the source.
struct Reference {
    bool loaded = false, greyConverted = false;
    int threshold = 128;
    Picture source, result;
    Grey grey, filter;
    QString status;
    QStringList messages, errors;
    // The thresholding window.
    bool thresholdShown = false;
    // The slider starts at 0 while the threshold starts at 128, and they meet at the first
    // accepted move. Home as the first key therefore changes nothing: the position is already 0
    // and the threshold stays 128.
    int position = 0;
    QString number = QStringLiteral("128");
    Preview thresholdPreview;
    // The filtering window.
    bool filterShown = false;
    int listRow = -1;
    QStringList grid = QStringList(9, QString());
    Preview filterPreview;
    // True from the selection of a row until a picture is opened or the filtering command is given
    // again. While it is false, "ok" closes the window without touching the grey.
    bool filterCurrent = false;
    std::map<QString, QByteArray> saved;  // each file as its last save wrote it

    // A preview is out of date when the present picture has no grey tone or has another size.
    // Opening a picture of the same size and making its grey tone again passes this test, and the
    // window may go on working. An unprepared preview is 0 x 0 and so is stale for each of the
    // test pictures.
    bool stale(const Preview& preview) const {
        return !greyConverted || !result.rgb24 || preview.height != result.height ||
               preview.width != result.width;
    }
    // The result must be a 24-bit picture with as many pixels as g, or the index runs past bgr.
    // Callers check the depth beforehand, directly or through stale().
    void writeResult(const Grey& g) {
        for (std::size_t p = 0; p < g.size(); ++p)
            for (int c = 0; c < 3; ++c) result.bgr[3 * p + std::size_t(c)] = g[p];
    }
    void prepare(Preview& preview, const Grey& pixels) {
        preview = {true, result.height, result.width, pixels};
    }
    // Works from grey and not from the preview, so moving the slider back brings earlier pixels
    // back. Values at the threshold become 255: with 128, a grey of 127 gives 0 and 128 gives 255.
    Grey thresholded() const {
        Grey out(grey.size());
        for (std::size_t p = 0; p < grey.size(); ++p) out[p] = binarised(grey[p], threshold);
        return out;
    }
};

// --- the actions -----------------------------------------------------------------------------

enum class Act {
    // The order has to match the names in Action::text(), which are looked up by the number of the
    // enumerator.
    Open,
    OpenCancelled,
    GreyTone,
    Save,
    SaveCancelled,
    ThresholdCommand,
    SliderKey,
    SliderArrow,
    ThresholdOk,
    ThresholdClose,
    FilterCommand,
    ClickRow,
    ListKey,
    FilterOk,
    FilterClose,
};

struct Action {
    Act act;
    // Its meaning depends on act: a picture's index, a save slot, an index into a key table, an
    // end of the slider or a row of the list. The other actions leave it at 0.
    int arg = 0;
    QString text() const {
        static const char* names[] = {"open",
                                      "open (cancelled)",
                                      "Grey Tone",
                                      "save",
                                      "save (cancelled)",
                                      "Thresholding",
                                      "slider key",
                                      "slider arrow",
                                      "thresholding ok",
                                      "thresholding close",
                                      "Filtering",
                                      "click row",
                                      "list key",
                                      "filtering ok",
                                      "filtering close"};
        return QStringLiteral("%1(%2)").arg(names[int(act)]).arg(arg);
    }
};

// An action stores the index of a key and not the key itself, so reordering either table changes
// what a given seed plays.
const Qt::Key kSliderKeys[] = {Qt::Key_Right, Qt::Key_Left,   Qt::Key_Home,
                               Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown};
const Qt::Key kListKeys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};

// A random action among those a person can take now: the secondary windows' controls only
// while they are shown.
Action randomAction(std::mt19937& random, const Reference& ref) {
    // Weighted so that the secondary windows get long stretches of use, with the main
    // window's commands (another picture among them) coming between.
    std::vector<Action> choices;
    // An action is entered as many times as its weight, and one entry is then drawn evenly. With
    // both secondary windows hidden there are 15 entries, so Grey Tone comes up 3 times in 15;
    // each shown window adds 12 more.
    const auto add = [&](Act act, int weight) {
        for (int k = 0; k < weight; ++k) choices.push_back({act});
    };
    add(Act::Open, 2);
    add(Act::OpenCancelled, 1);
    add(Act::GreyTone, 3);
    add(Act::Save, 2);
    add(Act::SaveCancelled, 1);
    add(Act::ThresholdCommand, 3);
    add(Act::FilterCommand, 3);
    if (ref.thresholdShown) {
        add(Act::SliderKey, 6);
        add(Act::SliderArrow, 2);
        add(Act::ThresholdOk, 3);
        add(Act::ThresholdClose, 1);
    }
    if (ref.filterShown) {
        add(Act::ClickRow, 6);
        add(Act::ListKey, 2);
        add(Act::FilterOk, 3);
        add(Act::FilterClose, 1);
    }
    // The action is drawn first and its argument second, from the same generator. The standard
    // does not fix the algorithm of uniform_int_distribution, so a seed is sure to repeat its
    // sequence only with the same standard library.
    Action a = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    switch (a.act) {
        case Act::Open:
            // The 8-bit and the missing picture are drawn like the others, so refusals and failed
            // opens occur in the middle of a sequence.
            a.arg = pick(int(pictureFiles().size()));
            break;
        case Act::Save:
            // With only three slots, later saves often fall on a file already written in the same
            // sequence.
            a.arg = pick(3);
            break;
        case Act::SliderKey:
            a.arg = pick(int(std::size(kSliderKeys)));
            break;
        case Act::SliderArrow:
            a.arg = pick(2);
            break;
        case Act::ClickRow:
            a.arg = pick(kMaskCount);
            break;
        case Act::ListKey:
            a.arg = pick(int(std::size(kListKeys)));
            break;
        default:
            break;
    }
    return a;
}

// The rules, eagerly, for one action.
void applyToReference(Reference& ref, const Action& a) {
    switch (a.act) {
        case Act::Open: {
            const PictureFile& f = pictureFiles()[std::size_t(a.arg)];
            // A failed open adds its error and leaves the picture, the flags and the status line
            // as they were.
            if (!f.exists) {
                ref.errors << QString::fromStdString(
                    errorBoxText("Cannot open file " + f.path.toStdString()));
                return;
            }
            // Both views start with the same pixels but are separate copies. The previews, the
            // threshold and the shown windows are left alone here, which is why the later actions
            // have to ask stale().
            ref.source = ref.result = readPicture(f.path);
            ref.loaded = true;
            ref.greyConverted = false;
            // The matrix takes the picture's size at once, filled with 0, even for the 8-bit
            // picture that is never converted.
            ref.grey.assign(std::size_t(ref.source.width * ref.source.height), 0);
            ref.filter = ref.grey;
            ref.filterCurrent = false;
            ref.status = f.path;
            return;
        }
        case Act::OpenCancelled:
            return;
        case Act::GreyTone:
            // The order of the checks decides the message: without a picture the first text is
            // due, and only a loaded one is judged by its depth.
            if (!ref.loaded) return void(ref.messages << kNeedsImage);
            if (!ref.source.rgb24) return void(ref.messages << kOnlyRgb);
            // The greys are made from the source and not from the result, so Grey Tone undoes a
            // thresholding or filter applied before. It leaves filterCurrent alone, so a filter
            // result already selected remains ready for "ok".
            for (std::size_t p = 0; p < ref.grey.size(); ++p)
                ref.grey[p] = std::uint8_t((ref.source.bgr[3 * p] + ref.source.bgr[3 * p + 1] +
                                            ref.source.bgr[3 * p + 2]) /
                                           3);
            ref.writeResult(ref.grey);
            ref.greyConverted = true;
            return;
        case Act::Save:
        case Act::SaveCancelled:
            // With nothing loaded both answers of the dialog lead to the same message, so this
            // check stands before the one for a cancel.
            if (!ref.loaded) return void(ref.messages << kNothingToSave);
            if (a.act == Act::SaveCancelled) return;
            ref.status = savePath(a.arg);
            // A 24-bit result is laid out again from the reference's own pixels, while another
            // depth must come out as the bytes that were read. Saving to the same slot again
            // replaces the expected bytes.
            ref.saved[savePath(a.arg)] =
                ref.result.rgb24
                    ? expectedBmp24(ref.result.width, ref.result.height,
                                    [&](int i, int j, int c) {
                                        return ref.result
                                            .bgr[std::size_t(3 * (i * ref.result.width + j) + c)];
                                    })
                    : ref.result.file;
            return;
        case Act::ThresholdCommand:
        case Act::FilterCommand: {
            // An 8-bit picture is loaded but cannot be converted, so both commands keep asking for
            // the grey tone there.
            if (!ref.greyConverted)
                return void(ref.messages << (ref.loaded ? kNeedsGreyTone : kNeedsImage));
            if (a.act == Act::ThresholdCommand) {
                ref.thresholdShown = true;
                // Giving the command again while the window is shown also comes here, and brings
                // the preview up to date with the present grey and threshold.
                ref.prepare(ref.thresholdPreview, ref.thresholded());
            } else {
                ref.filterShown = true;
                ref.prepare(ref.filterPreview, ref.grey);
                // The preview shows the plain grey again and the old filter result no longer
                // counts, while the list's row and the grid keep what the last selection put
                // there.
                ref.filterCurrent = false;
            }
            return;
        }
        case Act::SliderKey:
        case Act::SliderArrow: {
            // The arrows and the page keys all move by one, with Page Down going up in value. The
            // result is held to 0 to 100, so Right at 100 stays at 100.
            int next = ref.position;
            if (a.act == Act::SliderArrow) {
                next += a.arg == 0 ? -1 : 1;
            } else {
                switch (kSliderKeys[a.arg]) {
                    case Qt::Key_Right:
                    case Qt::Key_PageDown:
                        ++next;
                        break;
                    case Qt::Key_Left:
                    case Qt::Key_PageUp:
                        --next;
                        break;
                    case Qt::Key_Home:
                        next = 0;
                        break;
                    default:
                        next = 100;
                        break;
                }
            }
            next = std::clamp(next, 0, 100);
            // A move that changes nothing ends before the stale check, so it brings no message
            // even when the picture has been replaced.
            if (next == ref.position) return;
            // On a refusal the position is not stored, so the slider is expected to be back at its
            // old place.
            if (ref.stale(ref.thresholdPreview)) return void(ref.messages << kNeedsGreyTone);
            ref.position = ref.threshold = next;
            ref.number = QString::number(next);
            ref.thresholdPreview.pixels = ref.thresholded();
            return;
        }
        case Act::ThresholdOk:
            // A refused "ok" leaves the window open. An accepted one replaces the grey for good,
            // so later thresholds and filters work on values of 0 and 255.
            if (ref.stale(ref.thresholdPreview)) return void(ref.messages << kNeedsGreyTone);
            ref.grey = ref.thresholded();
            ref.writeResult(ref.grey);
            ref.thresholdShown = false;
            return;
        case Act::ThresholdClose:
            // Closing leaves the grey as it was, but the threshold and the slider keep the last
            // value chosen.
            ref.thresholdShown = false;
            return;
        case Act::ClickRow:
        case Act::ListKey: {
            // For a click the argument is the row itself; for a key it is an index into kListKeys
            // and has to be turned into a row.
            int row = a.arg;
            if (a.act == Act::ListKey) {
                const Qt::Key key = kListKeys[a.arg];
                // With no row selected yet, Down, Up and Home all go to the first row and End to
                // the last. Afterwards Up and Down move by one and stop at the ends.
                if (ref.listRow < 0)
                    row = key == Qt::Key_End ? kMaskCount - 1 : 0;
                else if (key == Qt::Key_Down)
                    row = std::min(ref.listRow + 1, kMaskCount - 1);
                else if (key == Qt::Key_Up)
                    row = std::max(ref.listRow - 1, 0);
                else
                    row = key == Qt::Key_Home ? 0 : kMaskCount - 1;
                if (row == ref.listRow) return;  // the keyboard does not select again
            }
            // A click on the row already selected does come here, so it can bring the filter up to
            // date after the grey has changed, or draw the message when the preview is stale. The
            // refusal keeps the old row, from which the next key is counted.
            if (ref.stale(ref.filterPreview)) return void(ref.messages << kNeedsGreyTone);
            ref.listRow = row;
            for (int c = 0; c < 9; ++c)
                ref.grid[c] = QString::number(static_cast<int>(FilterMasks[9 * row + c]));
            // The mask is applied to grey and not to the previous filter, so trying several rows
            // does not add up. Only "ok" makes the result the base for the next one.
            ref.filter = convolved(ref.grey, ref.result.height, ref.result.width, row);
            ref.filterPreview.pixels = ref.filter;
            ref.filterCurrent = true;
            return;
        }
        case Act::FilterOk:
            if (ref.stale(ref.filterPreview)) return void(ref.messages << kNeedsGreyTone);
            // The filter dates from the last selection. A Grey Tone or an accepted threshold since
            // then does not clear the flag, so "ok" still writes that earlier result over the
            // newer grey.
            if (ref.filterCurrent) {
                ref.grey = ref.filter;
                ref.writeResult(ref.grey);
            }
            ref.filterShown = false;
            return;
        case Act::FilterClose:
            ref.filterShown = false;
            return;
    }
}

// The same action through the real windows.
void perform(TestWindows& w, const Action& a) {
    // The secondary windows are used without checking that they are shown; randomAction() and
    // isValid() make sure of that beforehand.
    switch (a.act) {
        case Act::Open:
            // The answer is set before the click, because the dialog asks for it while the click
            // is being handled.
            w.modal.answerOpen(pictureFiles()[std::size_t(a.arg)].path);
            TestWindows::click(Form1->Button1);
            return;
        case Act::OpenCancelled:
            w.modal.answerOpen(std::nullopt);
            TestWindows::click(Form1->Button1);
            return;
        case Act::GreyTone:
            TestWindows::click(Form1->Button2);
            return;
        case Act::Save:
            // The slots are shared by all sequences, so a file from an earlier run could pass for
            // this save's output. Removing it first means that the comparison sees only what this
            // click wrote. A save refused for want of a picture loses nothing, as no file can have
            // been saved in that run yet.
            QFile::remove(savePath(a.arg));
            w.modal.answerSave(savePath(a.arg));
            TestWindows::click(Form1->Button5);
            return;
        case Act::SaveCancelled:
            w.modal.answerSave(std::nullopt);
            TestWindows::click(Form1->Button5);
            return;
        case Act::ThresholdCommand:
            TestWindows::click(Form1->Button3);
            return;
        case Act::FilterCommand:
            TestWindows::click(Form1->Button4);
            return;
        case Act::SliderKey:
            Form2->ScrollBar1->setFocus();
            QTest::keyClick(Form2->ScrollBar1, kSliderKeys[a.arg]);
            return;
        case Act::SliderArrow: {
            // The points lie 3 pixels inside each end, where the slider's arrow buttons are, so
            // one click is expected to move it by one.
            const QRect bar = Form2->ScrollBar1->rect();
            const QPoint at(a.arg == 0 ? bar.left() + 3 : bar.right() - 3, bar.center().y());
            QTest::mouseClick(Form2->ScrollBar1, Qt::LeftButton, {}, at);
            return;
        }
        case Act::ThresholdOk:
            TestWindows::click(Form2->ok);
            return;
        case Act::ThresholdClose:
            // The qualified name picks the button, since Form2 is also a widget with a close()
            // function of its own.
            TestWindows::click(Form2->Ui::TForm2::close);
            return;
        case Act::ClickRow: {
            TListBox* list = Form3->ListBox1;
            // The row's rectangle is in viewport coordinates, so the click has to go to the
            // viewport and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(a.arg)).center());
            return;
        }
        case Act::ListKey:
            Form3->ListBox1->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(Form3->ListBox1, kListKeys[a.arg]);
            return;
        case Act::FilterOk:
            TestWindows::click(Form3->Button1);
            return;
        case Act::FilterClose:
            TestWindows::click(Form3->Button2);
            return;
    }
}

// --- the comparison ------------------------------------------------------------------------

QString compareView(const char* name, const TBitmap& view, const Picture& expected) {
    // The sizes have to agree before the rows are compared, since each comparison reads 3 * width
    // bytes of the view's row.
    if (view.Width() != expected.width || view.Height() != expected.height)
        return QStringLiteral("%1 is %2x%3, expected %4x%5")
            .arg(name)
            .arg(view.Width())
            .arg(view.Height())
            .arg(expected.width)
            .arg(expected.height);
    // For another depth only the size and the fact that it is not 24-bit are checked here; its
    // content is checked through the bytes of a saved file.
    if (!expected.rgb24)
        return view.PixelFormat() == pf24bit ? QStringLiteral("%1 is 24-bit").arg(name) : QString();
    for (int i = 0; i < expected.height; ++i)
        if (std::memcmp(view.ScanLine(i), &expected.bgr[std::size_t(3 * i * expected.width)],
                        std::size_t(3 * expected.width)) != 0)
            return QStringLiteral("%1 differs in row %2").arg(name).arg(i);
    return {};
}

// A preview holds what its view shows: the top-left part of the reference's whole preview.
QString comparePreview(const char* name, TImage* view, const Preview& expected) {
    // A window that has not been opened yet has no preview to speak of, so there is nothing to
    // compare.
    if (!expected.prepared) return {};
    const TBitmap& bitmap = view->Picture().Bitmap();
    // The bitmap may be larger than this part but not smaller. For large.bmp, 300 x 290, a view of
    // 286 x 283 is checked over 286 columns and 283 rows.
    const int h = std::min(expected.height, view->height());
    const int w = std::min(expected.width, view->width());
    if (bitmap.Height() < h || bitmap.Width() < w)
        return QStringLiteral("%1 is %2x%3, its view shows %4x%5")
            .arg(name)
            .arg(bitmap.Width())
            .arg(bitmap.Height())
            .arg(w)
            .arg(h);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const Bgr p = pixelAt(bitmap, i, j);
            // The step from row to row is the width of the whole preview and not w, because the
            // reference also holds the columns the view cuts off.
            const std::uint8_t v = expected.pixels[std::size_t(i * expected.width + j)];
            if (p.b != v || p.g != v || p.r != v)
                return QStringLiteral("%1 pixel (%2,%3) is %4, expected %5")
                    .arg(name)
                    .arg(i)
                    .arg(j)
                    .arg(p.g)
                    .arg(v);
        }
    return {};
}

// Cell() takes the column first. Reading row by row gives the order of the nine weights in a mask,
// which is also the order of Reference::grid.
QStringList gridTexts() {
    QStringList texts;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) texts << Form3->StringGrid1->Cell(col, row);
    return texts;
}

// The first difference between the windows and the reference, or nothing.
QString difference(const TestWindows& w, const Reference& ref) {
    const auto differ = [](const char* what, const auto& actual, const auto& expected) {
        return actual == expected ? QString() : QStringLiteral("%1 differs").arg(what);
    };
    QString d;
    // The messages come first because an action refused on one side only tends to cause the other
    // differences too, and the texts say more than a pixel does.
    if (!(d = differ("the messages", w.modal.messages, ref.messages)).isEmpty()) {
        return d + QStringLiteral(": [%1] against [%2]")
                       .arg(w.modal.messages.join(" | "), ref.messages.join(" | "));
    }
    if (!(d = differ("the error boxes", w.modal.errors, ref.errors)).isEmpty()) return d;
    if (WorkingState.ImageLoaded != ref.loaded || WorkingState.GreyConverted != ref.greyConverted)
        return QStringLiteral("the flags differ");
    if (WorkingState.Threshold != ref.threshold)
        return QStringLiteral("Threshold is %1, expected %2")
            .arg(WorkingState.Threshold)
            .arg(ref.threshold);
    // Without a picture the reference has no pixels, so the matrix and the two views are compared
    // only after the first successful open.
    if (ref.loaded) {
        if (WorkingState.GreyMatrix().rows() != ref.result.height ||
            WorkingState.GreyMatrix().cols() != ref.result.width)
            return QStringLiteral("GreyMatrix has another size");
        for (int i = 0; i < WorkingState.GreyMatrix().rows(); ++i)
            if (std::memcmp(WorkingState.GreyMatrix()[i],
                            &ref.grey[std::size_t(i * ref.result.width)],
                            std::size_t(ref.result.width)) != 0)
                return QStringLiteral("GreyMatrix differs in row %1").arg(i);
        if (!(d = compareView("the source view", Form1->Image1->Picture().Bitmap(), ref.source))
                 .isEmpty())
            return d;
        if (!(d = compareView("the result view", Form1->Image2->Picture().Bitmap(), ref.result))
                 .isEmpty())
            return d;
    }
    if (!(d = differ("the status line", Form1->StatusBar1->SimpleText(), ref.status)).isEmpty())
        return d;
    if (Form2->isVisible() != ref.thresholdShown)
        return QStringLiteral("the thresholding window's visibility differs");
    if (Form3->isVisible() != ref.filterShown)
        return QStringLiteral("the filtering window's visibility differs");
    // The slider, number, list, grid and previews are compared while their windows are hidden too,
    // so a change made behind a closed window is noticed.
    if (Form2->ScrollBar1->Position() != ref.position)
        return QStringLiteral("the slider is at %1, expected %2")
            .arg(Form2->ScrollBar1->Position())
            .arg(ref.position);
    if (!(d = differ("the number", Form2->Label1->Caption(), ref.number)).isEmpty()) return d;
    if (Form3->ListBox1->ItemIndex() != ref.listRow)
        return QStringLiteral("the list's row is %1, expected %2")
            .arg(Form3->ListBox1->ItemIndex())
            .arg(ref.listRow);
    if (!(d = differ("the grid", gridTexts(), ref.grid)).isEmpty()) return d;
    if (!(d = comparePreview("the thresholding preview", Form2->Image1, ref.thresholdPreview))
             .isEmpty())
        return d;
    if (!(d = comparePreview("the filtering preview", Form3->Image1, ref.filterPreview)).isEmpty())
        return d;
    // All files saved so far are read again after each action, so a later action that alters an
    // earlier file is caught at that step.
    for (const auto& [path, bytes] : ref.saved)
        if (readFile(path) != bytes)
            return QStringLiteral("the file saved as %1 differs").arg(path);
    return {};
}

// Runs a sequence on fresh windows; the first difference, with the step it appeared at.
struct Outcome {
    // Counted from 0; -1 means that the whole sequence ran without a difference, which is what
    // callers test for.
    int step = -1;
    QString difference;
};

// The windows and the reference are new for each call, so a sequence gives the same outcome
// whenever it is run, as shrinking and replaying need. It stops at the first difference, since
// later ones may only follow from it.
Outcome run(const std::vector<Action>& actions) {
    TestWindows w;
    Reference ref;
    for (std::size_t k = 0; k < actions.size(); ++k) {
        perform(w, actions[k]);
        applyToReference(ref, actions[k]);
        const QString d = difference(w, ref);
        if (!d.isEmpty()) return {int(k), d};
    }
    return {};
}

// Actions a sequence of `length` may take, drawn against the reference as it goes.
std::vector<Action> randomSequence(std::uint32_t seed, int length) {
    // The sequence is drawn against the reference alone, without any window, so what the program
    // does has no influence on it and a failing seed gives the same actions again.
    std::mt19937 random(seed);
    Reference ref;
    std::vector<Action> actions;
    // Most sequences begin by opening a picture and making its grey tone, where the windows'
    // work starts; the rest explore the refusals before that.
    if (seed % 4 != 0) {
        // The remainder by 5 falls on the 24-bit pictures only, so the Grey Tone that follows
        // succeeds. Seed 7 opens index 2, mid.bmp, while seed 8 is divisible by 4 and begins with
        // a random action.
        actions.push_back({Act::Open, int(seed % 5)});
        actions.push_back({Act::GreyTone});
    }
    // The reference must take in these two actions before the drawing starts, or the choices would
    // be made for an empty program.
    for (const Action& a : actions) applyToReference(ref, a);
    while (int(actions.size()) < length) {
        actions.push_back(randomAction(random, ref));
        applyToReference(ref, actions.back());
    }
    return actions;
}

bool needsThresholdWindow(Act a) {
    return a == Act::SliderKey || a == Act::SliderArrow || a == Act::ThresholdOk ||
           a == Act::ThresholdClose;
}
bool needsFilterWindow(Act a) {
    return a == Act::ClickRow || a == Act::ListKey || a == Act::FilterOk || a == Act::FilterClose;
}

// Whether a person could take these actions in this order: a secondary window's controls
// only while it is shown.
bool isValid(const std::vector<Action>& actions) {
    // Replays the actions on a reference alone, which is much cheaper than running the windows.
    // Dropping an early Grey Tone, for example, makes a later Thresholding command a refusal, so
    // the slider keys after it have no window to go to and the sequence is rejected.
    Reference ref;
    for (const Action& a : actions) {
        if ((needsThresholdWindow(a.act) && !ref.thresholdShown) ||
            (needsFilterWindow(a.act) && !ref.filterShown))
            return false;
        applyToReference(ref, a);
    }
    return true;
}

// Drops actions, one at a time, while the sequence is one a person could take and still
// fails.
std::vector<Action> shrink(std::vector<Action> actions) {
    // Passes are repeated until one drops nothing, because an action that was needed before may
    // become superfluous once another has gone.
    for (bool dropped = true; dropped;) {
        dropped = false;
        // Going from the end keeps the remaining indices valid after a drop, since only the
        // actions behind k move up.
        for (std::size_t k = actions.size(); k-- > 0;) {
            std::vector<Action> shorter = actions;
            shorter.erase(shorter.begin() + std::ptrdiff_t(k));
            if (!isValid(shorter)) continue;
            // Any difference counts as a failure here, even another one than the sequence began
            // with. The shortest sequence may therefore fail in another way than the full one.
            if (run(shorter).step >= 0) {
                actions = std::move(shorter);
                dropped = true;
            }
        }
    }
    return actions;
}

// The fallback is for a variable that is not set. A text that does not begin with a number is read
// by atoi as 0.
int environmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
}

}  // namespace

// For each seed a sequence is drawn and run, and the first one that fails is shrunk, run again and
// reported. The list of pictures is the only state shared between sequences, apart from the saved
// files in their folder.
class ModelTest : public QObject {
    Q_OBJECT
  private slots:
    // QTest calls this before the other tests, so the picture files are written here and not in
    // the middle of the first sequence.
    void initTestCase() { QVERIFY(!pictureFiles().empty()); }

    void windowsFollowTheRulesInRandomSequences() {
        // A seed of 0 or more runs that one alone and the number of sequences is then ignored.
        // Without it, seeds 0, 1, 2 and so on are used, so the default run is the same each time.
        const int only = environmentNumber("GREYLAB_MODEL_SEED", -1);
        const int count = only >= 0 ? 1 : environmentNumber("GREYLAB_MODEL_SEQUENCES", 1500);
        for (int n = 0; n < count; ++n) {
            const auto seed = std::uint32_t(only >= 0 ? only : n);
            // The lengths go from 8 to 30 actions: seed 7 gives 15, seed 22 gives 30 and seed 23
            // gives 8 again.
            const std::vector<Action> actions = randomSequence(seed, 8 + int(seed % 23));
            const Outcome outcome = run(actions);
            if (outcome.step < 0) continue;
            const std::vector<Action> shortest = shrink(actions);
            QStringList steps;
            for (const Action& a : shortest) steps << a.text();
            // Run once more because the step and the difference found for the full sequence need
            // not hold for the shortened one.
            const Outcome last = run(shortest);
            // Ends the test at the first failing seed. The seed fills both places marked %1, and
            // one is added to the step because it is counted from 0.
            QFAIL(qPrintable(QStringLiteral("seed %1 (replay: GREYLAB_MODEL_SEED=%1): %2 after "
                                            "step %3 of the shortest failing sequence:\n  %4")
                                 .arg(seed)
                                 .arg(last.difference)
                                 .arg(last.step + 1)
                                 .arg(steps.join("\n  "))));
        }
    }
};

GREYLAB_TEST_MAIN(ModelTest)
#include "tst_model.moc"
