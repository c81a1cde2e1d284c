#include "ui/Unit2.h"

#include "platform/widgets/Modal.h"
#include "session/ThresholdSteps.h"
#include "ui/Unit1.h"

namespace greylab {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : TForm(parent) {
    setupUi(this);
    applyDescription();
    OnEvent(ok, &QPushButton::clicked, [this] { okClick(ok); });
    // The button named close hides QWidget::close() inside this class; name it explicitly.
    QPushButton* closeButton = Ui::TForm2::close;
    OnEvent(closeButton, &QPushButton::clicked, [this, closeButton] { closeClick(closeButton); });
    OnEvent(ScrollBar1, &TScrollBar::OnChange, [this] { ScrollBar1Change(ScrollBar1); });
}

void TForm2::closeClick(QObject*) { Close(); }

void TForm2::ScrollBar1Change(QObject*) {
    if (const Refusal refusal = previewThreshold(WorkingState, ScrollBar1->Position(),
                                                 Image1->Picture(), Form1->Image2->Picture())) {
        // The refused step is taken back: the slider keeps showing the threshold in use.
        ScrollBar1->UndoChange();
        ShowMessage(refusal.Sentence());
        return;
    }
    Label1->SetCaption(QString::number(WorkingState.Threshold));
    Image1->Repaint();
}

void TForm2::okClick(QObject*) {
    // What the preview shows: the threshold it was binarised at.
    if (const Refusal refusal =
            applyThreshold(WorkingState, Image1->Picture(), Form1->Image2->Picture())) {
        ShowMessage(refusal.Sentence());
        return;
    }
    Form1->Image2->Repaint();
    Close();
}

}  // namespace greylab
