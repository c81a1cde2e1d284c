#include "ui/Unit1.h"

#include "platform/widgets/Modal.h"
#include "session/FilterSteps.h"
#include "session/GreyToneStep.h"
#include "session/ImageState.h"
#include "session/OpenStep.h"
#include "session/Refusals.h"
#include "session/ThresholdSteps.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace greylab {

TForm1* Form1 = nullptr;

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
    TBitmap source = loadPictureFile(OpenDialog1.FileName.toStdString());
    TBitmap result = source;
    ByteMatrix grey(source.Height(), source.Width());

    Image1->Picture().Assign(std::move(source));
    Image2->Picture().Assign(std::move(result));
    beginImage(std::move(grey));
    StatusBar1->SetSimpleText(OpenDialog1.FileName);
}

void TForm1::Button2Click(QObject*) {
    if (const char* refusal =
            greyToneRefusal([this]() -> const TBitmap& { return Image1->Picture().Bitmap(); })) {
        ShowMessage(refusal);
        return;
    }
    makeGreyTone(Image1->Picture().Bitmap(), Image2->Picture().Bitmap());
    Image2->Repaint();
}

void TForm1::Button3Click(QObject*) {
    if (const char* refusal = greyImageRefusal()) {
        ShowMessage(refusal);
        return;
    }
    const bool wasShown = Form2->isVisible();
    Form2->Show();
    TImage* preview = Form2->Image1;
    prepareThresholdPreview(preview->Picture().Bitmap(), preview->height(), preview->width(),
                            Image2->Picture().Bitmap(), Image1->Picture().Bitmap());
    // A window that was already shown is not repainted by its showing.
    if (wasShown) preview->Repaint();
}

void TForm1::Button4Click(QObject*) {
    if (const char* refusal = greyImageRefusal()) {
        ShowMessage(refusal);
        return;
    }
    const bool wasShown = Form3->isVisible();
    Form3->Show();
    TImage* preview = Form3->Image1;
    prepareFilterPreview(preview->Picture().Bitmap(), preview->height(), preview->width(),
                         Image2->Picture().Bitmap(), Image1->Picture().Bitmap());
    if (wasShown) preview->Repaint();
}

void TForm1::Button5Click(QObject*) {
    const bool confirmed = SaveDialog1.Execute();
    const char* refusal = saveRefusal();
    if (confirmed && refusal == nullptr) {
        Image2->Picture().SaveToFile(SaveDialog1.FileName.toStdString());
        StatusBar1->SetSimpleText(SaveDialog1.FileName);
        return;
    }
    if (refusal != nullptr) ShowMessage(refusal);
}

}  // namespace greylab
