// The handlers as a user meets them, on the real windows (offscreen): one slider step of the
// thresholding window and one list selection of the filtering window, each with its redraw,
// "Grey Tone", "open" and "save", on a 24 MP picture. A last benchmark runs one whole
// session in a fresh process image and reports its peak resident memory beside the buffers
// the program must hold (two views, two previews, two matrices).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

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

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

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

QString scenePath() { return QDir::temp().filePath("greylab-bench-24mp.bmp"); }

void writeScene() {
    TBitmap bitmap;
    bitmap.SetShape(kWidth, kHeight, pf24bit);
    std::uint32_t state = 0x9E3779B9u;
    for (int i = 0; i < kHeight; ++i) {
        std::uint8_t* row = bitmap.ScanLine(i);
        for (int j = 0; j < 3 * kWidth; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[j] = static_cast<std::uint8_t>((i + j / 3) / 40 + (state & 63));
        }
    }
    saveBitmapFile(bitmap, scenePath().toStdString());
}

void click(QPushButton* button) { button->click(); }

void openAndGrey() {
    dialogs.openName = scenePath();
    click(Form1->Button1);
    click(Form1->Button2);
}

std::size_t bytesOf(const TBitmap& b) { return b.Stride() * static_cast<std::size_t>(b.Height()); }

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
    if (dialogs.boxes != 0) state.SkipWithError("a box was shown");
}

void BM_ListSelection(benchmark::State& state) {
    openAndGrey();
    click(Form1->Button4);
    int k = 0;
    for (auto _ : state) {
        Form3->ListBox1->setCurrentRow(k);
        k = (k + 1) % 10;
    }
    Form3->Close();
    if (dialogs.boxes != 0) state.SkipWithError("a box was shown");
}

void BM_GreyTone(benchmark::State& state) {
    openAndGrey();
    for (auto _ : state) click(Form1->Button2);
}

void BM_Open(benchmark::State& state) {
    dialogs.openName = scenePath();
    for (auto _ : state) click(Form1->Button1);
}

void BM_Save(benchmark::State& state) {
    openAndGrey();
    dialogs.saveName = QDir::temp().filePath("greylab-bench-saved.bmp");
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

// The first benchmark the process runs, so that the peak is this session's alone.
void BM_SessionPeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        openAndGrey();
        click(Form1->Button3);
        Form2->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        click(Form2->ok);
        click(Form1->Button4);
        Form3->ListBox1->setCurrentRow(3);
        click(Form3->Button1);
        dialogs.saveName = QDir::temp().filePath("greylab-bench-saved.bmp");
        click(Form1->Button5);
    }
    QFile::remove(dialogs.saveName);
    const double buffers = static_cast<double>(
        bytesOf(Form1->Image1->Picture().Bitmap()) + bytesOf(Form1->Image2->Picture().Bitmap()) +
        bytesOf(Form2->Image1->Picture().Bitmap()) + bytesOf(Form3->Image1->Picture().Bitmap()) +
        2 * static_cast<std::size_t>(GreyMatrix.rows()) *
            static_cast<std::size_t>(GreyMatrix.cols()));
    // The process's peak only grows: a repetition opens over the picture already held, which
    // is not the session being measured, so every repetition reports the first one's peak.
    static const double peak = static_cast<double>(peakResidentKiB()) * 1024.0;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["buffers_MB"] = buffers / 1e6;
    state.counters["peak_over_buffers"] = peak / buffers;
}

}  // namespace
}  // namespace greylab::bench

using namespace greylab::bench;

BENCHMARK(BM_SessionPeakMemory)
    ->Name("session_peak_memory/6000x4000/greylab")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderStep)
    ->Name("slider_step/6000x4000/greylab")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ListSelection)
    ->Name("list_selection/6000x4000/greylab")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GreyTone)
    ->Name("grey_tone_command/6000x4000/greylab")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Open)
    ->Name("open_command/6000x4000/greylab")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Save)
    ->Name("save_command/6000x4000/greylab")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    using namespace greylab;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    writeScene();
    setModalInteractions(&dialogs);
    app.CreateForm(Form1);
    app.CreateForm(Form2);
    app.CreateForm(Form3);
    Form1->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(scenePath());
    return 0;
}
