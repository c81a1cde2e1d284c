#include "ui/Unit1.h"

#include "platform/widgets/Modal.h"
#include "session/FilterSteps.h"
#include "session/GreyToneStep.h"
#include "session/OpenStep.h"
#include "session/Refusals.h"
#include "session/SaveStep.h"
#include "session/ThresholdSteps.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace greylab {

TForm1* Form1 = nullptr;

namespace {

// The blocks the windows' matrices give back, for the next picture or preview of a size
// just used. Declared before the state, so that it outlives the state's matrices.
BlockPool WorkingBlocks;

}  // namespace

ImageState WorkingState(&WorkingBlocks);

TForm1::TForm1(QWidget* parent) : TForm(parent) {
    setupUi(this);
    applyDescription();
    OnEvent(Button1, &QPushButton::clicked, [this] { Button1Click(Button1); });
    OnEvent(Button2, &QPushButton::clicked, [this] { Button2Click(Button2); });
    OnEvent(Button3, &QPushButton::clicked, [this] { Button3Click(Button3); });
    OnEvent(Button4, &QPushButton::clicked, [this] { Button4Click(Button4); });
    OnEvent(Button5, &QPushButton::clicked, [this] { Button5Click(Button5); });
}

void TForm1::Button1Click(QObject*) {
    OpenDialog1.Filter = QStringLiteral("BMP files (*.bmp)|*.BMP");
    if (!OpenDialog1.Execute()) return;

    // All or nothing: the picture, its copy and the grey matrix are made before anything the
    // user sees changes, so a failure at any step leaves views, state and status as they were.
    TBitmap source = loadPictureFile(OpenDialog1.FileName.toStdString(), WorkingState.Blocks());
    TBitmap result = source;
    ByteMatrix grey(source.Height(), source.Width(), WorkingState.Blocks());

    Image1->Picture().Assign(std::move(source));
    Image2->Picture().Assign(std::move(result));
    beginImage(WorkingState, std::move(grey));
    StatusBar1->SetSimpleText(OpenDialog1.FileName);
}

void TForm1::Button2Click(QObject*) {
    if (const Refusal refusal = makeGreyTone(WorkingState, Image1->Picture(), Image2->Picture())) {
        ShowMessage(refusal.Sentence());
        return;
    }
    Image2->Repaint();
}

namespace {

// A secondary window's command: its preview prepared, then the window shown. A window that
// was already shown is not repainted by its showing.
template <class Prepare>
void showWithPreview(TForm* window, TImage* preview, Prepare&& prepare) {
    if (const Refusal refusal =
            prepare(preview->Picture(), ViewSize{preview->height(), preview->width()})) {
        ShowMessage(refusal.Sentence());
        return;
    }
    const bool wasShown = window->isVisible();
    window->Show();
    if (wasShown) preview->Repaint();
}

}  // namespace

void TForm1::Button3Click(QObject*) {
    showWithPreview(Form2, Form2->Image1, [this](TPicture& preview, ViewSize view) {
        return prepareThresholdPreview(WorkingState, preview, view, Image2->Picture(),
                                       Image1->Picture());
    });
}

void TForm1::Button4Click(QObject*) {
    showWithPreview(Form3, Form3->Image1, [this](TPicture& preview, ViewSize view) {
        return prepareFilterPreview(WorkingState, preview, view, Image2->Picture(),
                                    Image1->Picture());
    });
}

void TForm1::Button5Click(QObject*) {
    // The file dialog comes first; the refusal is shown whatever the answer was.
    if (!SaveDialog1.Execute()) {
        if (const Refusal refusal = saveRefusal(WorkingState)) ShowMessage(refusal.Sentence());
        return;
    }
    const std::string path = SaveDialog1.FileName.toStdString();
    if (const Refusal refusal = saveResult(WorkingState, Image2->Picture(), path)) {
        ShowMessage(refusal.Sentence());
        return;
    }
    StatusBar1->SetSimpleText(SaveDialog1.FileName);
}

}  // namespace greylab
