#include "ui/Unit3.h"

#include "imaging/Convolution.h"
#include "imaging/FilterMasks.h"
#include "imaging/GreyWrite.h"
#include "session/ImageState.h"
#include "platform/widgets/Modal.h"
#include "ui/Unit1.h"
#include "ui/WorkingImage.h"

namespace greylab {

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : TForm(parent) {
    setupUi(this);
    applyDescription();
    OnEvent(Button1, &QPushButton::clicked, [this] { Button1Click(Button1); });
    OnEvent(Button2, &QPushButton::clicked, [this] { Button2Click(Button2); });
    OnEvent(ListBox1, &TListBox::OnClick, [this] { ListBox1Click(ListBox1); });
}

void TForm3::Button2Click(QObject*) { Close(); }

void TForm3::ListBox1Click(QObject*) {
    const int k = ListBox1->ItemIndex();
    if (k < 0 || k >= kMaskCount) return;
    if (!PreviewMatchesWorkingImage(*Image1)) {
        // The refused pick is taken back: the list keeps showing the mask in the grid.
        ListBox1->UndoChange();
        ShowMessage(kNeedsGreyTone);
        return;
    }
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            CurrentMask[3 * a + b] = FilterMasks[9 * k + 3 * a + b];
            // Whole numbers only: the cast truncates toward zero, so ±1.414 shows as ±1.
            StringGrid1->SetCell(b, a, QString::number(static_cast<int>(CurrentMask[3 * a + b])));
        }
    }
    const TBitmap& result = Form1->Image2->Picture().Bitmap();
    convolve3x3(GreyMatrix, result.Height(), result.Width(), CurrentMask, k == kUnsharpMask,
                FilterMatrix);
    greyWrite(FilterMatrix, Image1->Picture().Bitmap().Rows24());
    FilterPreviewCurrent = true;
    Image1->Repaint();
}

void TForm3::Button1Click(QObject*) {
    if (!PreviewMatchesWorkingImage(*Image1)) {
        ShowMessage(kNeedsGreyTone);
        return;
    }
    // Only what the preview shows is applied: without a selection since the preview was
    // prepared, FilterMatrix is stale or was never computed.
    if (FilterPreviewCurrent) {
        TBitmap& result = Form1->Image2->Picture().Bitmap();
        copyCells(FilterMatrix, GreyMatrix, result.Height(), result.Width());
        greyWrite(GreyMatrix, result.Rows24());
        Form1->Image2->Repaint();
    }
    Close();
}

}  // namespace greylab
