// The handlers as a user meets them, on the real windows (offscreen), at one picture size
// per process (GREYLAB_BENCH_SIZE, "6000x4000" by default):
//
// - what must cost the same at any size: one slider step and one list selection, each with
//   its redraw;
// - the full passes, each beside a streaming copy of the bytes it must move at the least
//   (read + written), measured in the same run: Grey Tone (3 bytes read, 3 + 1 written a
//   pixel), thresholding "ok" and filtering "ok" (1 read, 1 + 3 written);
// - "open" and "save";
// - first of all, one whole session (open, Grey Tone, thresholding with steps and "ok",
//   filtering with selections and "ok", save) and its peak resident memory against the
//   source view, the result view and GreyMatrix.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "pixels/LargeBuffer.h"
#include "platform/graphics/TPicture.h"
#include "platform/widgets/Modal.h"
#include "platform/widgets/TApplication.h"
#include "platform/widgets/TFileDialogs.h"
#include "session/ImageState.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace greylab::bench {
namespace {

int gWidth = 6000;
int gHeight = 4000;

std::string sizeLabel() { return std::to_string(gWidth) + "x" + std::to_string(gHeight); }
std::size_t pixels() {
    return static_cast<std::size_t>(gWidth) * static_cast<std::size_t>(gHeight);
}

// Answers every file dialog with a fixed name and lets no box wait for a user.
class AnsweringDialogs final : public ModalInteractions {
  public:
    QString openName, saveName;
    int boxes = 0;
    bool executeOpenDialog(TOpenDialog& d) override {
        d.FileName = openName;
        return true;
    }
    bool executeSaveDialog(TSaveDialog& d) override {
        d.FileName = saveName;
        return true;
    }
    void showMessage(const QString&, const QString&) override { ++boxes; }
    void showError(const QString&, const QString&) override { ++boxes; }
};

AnsweringDialogs dialogs;

QString scenePath() {
    return QDir::temp().filePath(QString::fromStdString("greylab-bench-" + sizeLabel() + ".bmp"));
}
QString savedPath() { return QDir::temp().filePath("greylab-bench-saved.bmp"); }

// A photograph-like picture: gradients with noise. Written once and kept between runs.
void writeScene() {
    const auto expected = 54 + static_cast<qint64>((3 * gWidth + 3) / 4 * 4) * gHeight;
    if (QFile(scenePath()).size() == expected) return;
    TBitmap bitmap;
    bitmap.SetShape(gWidth, gHeight, pf24bit);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < gHeight; ++i) {
        std::uint8_t* row = bitmap.ScanLine(i);
        for (int j = 0; j < 3 * gWidth; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[j] = static_cast<std::uint8_t>(static_cast<std::uint32_t>((i + j / 3) / 40) +
                                               (state & 63));
        }
    }
    saveBitmapFile(bitmap, scenePath().toStdString());
}

void click(QPushButton* button) { button->click(); }

// A key pressed on a control, as the keyboard delivers it.
void press(QWidget* control, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(control, &event);
}

void openAndGrey() {
    dialogs.openName = scenePath();
    click(Form1->Button1);
    click(Form1->Button2);
}

void failOnBoxes(benchmark::State& state) {
    if (dialogs.boxes != 0) state.SkipWithError("a box was shown");
}

void BM_SliderStep(benchmark::State& state) {
    openAndGrey();
    click(Form1->Button3);
    bool up = true;
    for (auto _ : state) {
        Form2->ScrollBar1->triggerAction(up ? QAbstractSlider::SliderSingleStepAdd
                                            : QAbstractSlider::SliderSingleStepSub);
        up = !up;
    }
    Form2->Close();
    failOnBoxes(state);
}

void BM_ListSelection(benchmark::State& state) {
    openAndGrey();
    click(Form1->Button4);
    Form3->ListBox1->setFocus();
    press(Form3->ListBox1, Qt::Key_Home);
    bool down = true;
    for (auto _ : state) {
        press(Form3->ListBox1, down ? Qt::Key_Down : Qt::Key_Up);
        down = !down;
    }
    Form3->Close();
    failOnBoxes(state);
}

void BM_GreyTone(benchmark::State& state) {
    openAndGrey();
    for (auto _ : state) click(Form1->Button2);
}

void BM_ThresholdOk(benchmark::State& state) {
    openAndGrey();
    for (auto _ : state) {
        state.PauseTiming();
        click(Form1->Button3);
        state.ResumeTiming();
        click(Form2->ok);
    }
    failOnBoxes(state);
}

void BM_FilterOk(benchmark::State& state) {
    openAndGrey();
    bool smooth = true;
    for (auto _ : state) {
        state.PauseTiming();
        click(Form1->Button4);
        Form3->ListBox1->setFocus();
        // A new row each time (a key that leaves the row as it is picks nothing).
        press(Form3->ListBox1, smooth ? Qt::Key_Home : Qt::Key_End);
        smooth = !smooth;
        state.ResumeTiming();
        click(Form3->Button1);
    }
    failOnBoxes(state);
}

// The least a full pass can cost: copying half the bytes it moves (each copied byte is read
// once and written once), between blocks the size of its reads and writes.
void BM_CopyBound(benchmark::State& state, std::size_t bytesMoved) {
    const std::size_t bytes = bytesMoved / 2;
    LargeBuffer from(bytes), to(bytes);
    std::memset(from.data(), 1, bytes);
    std::memset(to.data(), 2, bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_Open(benchmark::State& state) {
    dialogs.openName = scenePath();
    for (auto _ : state) click(Form1->Button1);
}

void BM_Save(benchmark::State& state) {
    openAndGrey();
    dialogs.saveName = savedPath();
    for (auto _ : state) click(Form1->Button5);
    QFile::remove(dialogs.saveName);
}

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Starts the peak resident set afresh, so that writing the scene does not count.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::size_t bytesOf(const TBitmap& b) { return b.Stride() * static_cast<std::size_t>(b.Height()); }

// The first benchmark the process runs, so that the peak is this session's alone.
void BM_SessionPeakMemory(benchmark::State& state) {
    resetPeakResident();
    for (auto _ : state) {
        openAndGrey();
        click(Form1->Button3);
        for (int k = 0; k < 5; ++k)
            Form2->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        click(Form2->ok);
        click(Form1->Button2);
        click(Form1->Button4);
        Form3->ListBox1->setFocus();
        press(Form3->ListBox1, Qt::Key_Home);
        press(Form3->ListBox1, Qt::Key_Down);
        press(Form3->ListBox1, Qt::Key_Down);
        click(Form3->Button1);
        dialogs.saveName = savedPath();
        click(Form1->Button5);
    }
    QFile::remove(dialogs.saveName);
    const double held = static_cast<double>(
        bytesOf(Form1->Image1->Picture().Bitmap()) + bytesOf(Form1->Image2->Picture().Bitmap()) +
        static_cast<std::size_t>(WorkingState.GreyMatrix().rows()) *
            static_cast<std::size_t>(WorkingState.GreyMatrix().cols()));
    // The process's peak only grows: a repetition opens over the picture already held, which
    // is not the session being measured, so every repetition reports the first one's peak.
    static const double peak = static_cast<double>(peakResidentKiB()) * 1024.0;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["views_and_grey_MB"] = held / 1e6;
    state.counters["peak_over_views_and_grey"] = peak / held;
    failOnBoxes(state);
}

void registerAll() {
    const std::string size = std::string(1, '/').append(sizeLabel());
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    benchmark::RegisterBenchmark(("session_peak_memory" + size + "/greylab").c_str(),
                                 BM_SessionPeakMemory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    timed(benchmark::RegisterBenchmark(("slider_step" + size + "/greylab").c_str(), BM_SliderStep));
    timed(benchmark::RegisterBenchmark(("list_selection" + size + "/greylab").c_str(),
                                       BM_ListSelection));
    timed(benchmark::RegisterBenchmark(("grey_tone_command" + size + "/greylab").c_str(),
                                       BM_GreyTone));
    timed(benchmark::RegisterBenchmark(("grey_tone_command" + size + "/copy_bound").c_str(),
                                       BM_CopyBound, 7 * pixels()));
    timed(
        benchmark::RegisterBenchmark(("threshold_ok" + size + "/greylab").c_str(), BM_ThresholdOk));
    timed(benchmark::RegisterBenchmark(("threshold_ok" + size + "/copy_bound").c_str(),
                                       BM_CopyBound, 5 * pixels()));
    timed(benchmark::RegisterBenchmark(("filter_ok" + size + "/greylab").c_str(), BM_FilterOk));
    timed(benchmark::RegisterBenchmark(("filter_ok" + size + "/copy_bound").c_str(), BM_CopyBound,
                                       5 * pixels()));
    timed(benchmark::RegisterBenchmark(("open_command" + size + "/greylab").c_str(), BM_Open));
    timed(benchmark::RegisterBenchmark(("save_command" + size + "/greylab").c_str(), BM_Save));
}

}  // namespace
}  // namespace greylab::bench

int main(int argc, char** argv) {
    using namespace greylab;
    using namespace greylab::bench;
    if (const char* size = std::getenv("GREYLAB_BENCH_SIZE"))
        if (std::sscanf(size, "%dx%d", &gWidth, &gHeight) != 2) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    writeScene();
    setModalInteractions(&dialogs);
    app.CreateForm(Form1);
    app.CreateForm(Form2);
    app.CreateForm(Form3);
    Form1->Show();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
