#include "ui/Unit1.h"

#include "imaging/Binarise.h"
#include "imaging/GreyTone.h"
#include "session/ImageState.h"
#include "platform/widgets/Modal.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/WorkingImage.h"

namespace greylab {

TForm1* Form1 = nullptr;

namespace {

// The refusal of the commands that work on the grey image; true when it was shown.
// GreyConverted alone decides; ImageLoaded only chooses the sentence.
bool refusedBeforeGreyTone() {
    if (GreyConverted) return false;
    ShowMessage(ImageLoaded ? kNeedsGreyTone : kNeedsImage);
    return true;
}

}  // namespace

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

    // All or nothing: the picture, its copy and both matrices are made before anything the
    // user sees changes, so a failure at any step leaves views, state and status as they were.
    TBitmap source = loadPictureFile(OpenDialog1.FileName.toStdString());
    TBitmap result = source;
    ByteMatrix grey(source.Height(), source.Width());
    ByteMatrix filter(source.Height(), source.Width());

    Image1->Picture().Assign(std::move(source));
    Image2->Picture().Assign(std::move(result));
    ImageLoaded = true;
    GreyConverted = false;
    GreyMatrix = std::move(grey);
    FilterMatrix = std::move(filter);
    FilterPreviewCurrent = false;
    StatusBar1->SetSimpleText(OpenDialog1.FileName);
}

void TForm1::Button2Click(QObject*) {
    if (!ImageLoaded) {
        ShowMessage(kNeedsImage);
        return;
    }
    const TBitmap& source = Image1->Picture().Bitmap();
    if (source.PixelFormat() != pf24bit) {
        ShowMessage(QStringLiteral("Only RBG image is processed!"));
        return;
    }
    greyTone(source.Rows24(), Image2->Picture().Bitmap().Rows24(), GreyMatrix);
    GreyConverted = true;
    Image2->Repaint();
}

void TForm1::Button3Click(QObject*) {
    if (refusedBeforeGreyTone()) return;
    const bool wasShown = Form2->isVisible();
    Form2->Show();
    PreparePreview(*Form2->Image1);
    binarise(GreyMatrix, Form2->Image1->Picture().Bitmap().Rows24(), Threshold);
    // A window that was already shown is not repainted by its showing.
    if (wasShown) Form2->Image1->Repaint();
}

void TForm1::Button4Click(QObject*) {
    if (refusedBeforeGreyTone()) return;
    const bool wasShown = Form3->isVisible();
    Form3->Show();
    PreparePreview(*Form3->Image1);
    // The preview now shows the unfiltered image; "ok" waits for a new selection.
    FilterPreviewCurrent = false;
    if (wasShown) Form3->Image1->Repaint();
}

void TForm1::Button5Click(QObject*) {
    const bool confirmed = SaveDialog1.Execute();
    if (confirmed && ImageLoaded) {
        Image2->Picture().SaveToFile(SaveDialog1.FileName.toStdString());
        StatusBar1->SetSimpleText(SaveDialog1.FileName);
        return;
    }
    if (!ImageLoaded) ShowMessage(QStringLiteral("There is no image to be saved!!!"));
}

}  // namespace greylab
