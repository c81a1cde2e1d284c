/*
 * Previews a filter mask picked from the list and, on confirmation, applies the filter to the main
 * window's result view. Both steps work on WorkingState and on Form1's Image2, so Form1 must exist
 * before either handler runs. A refusal is shown as a message and leaves the window open.
 */
#include "ui/Unit3.h"

#include <array>
#include <cstddef>

#include "imaging/FilterMasks.h"
#include "platform/widgets/Modal.h"
#include "session/FilterSteps.h"
#include "ui/Unit1.h"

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
    // An index outside 0 to kMaskCount - 1 leaves the preview and grid as they were.
    if (k < 0 || k >= kMaskCount) return;
    if (const Refusal refusal =
            selectMask(WorkingState, k, Image1->Picture(), Form1->Image2->Picture())) {
        // The refused pick is taken back: the list keeps showing the mask in the grid.
        ListBox1->UndoChange();
        ShowMessage(refusal.Sentence());
        return;
    }
    const std::array<float, 9>& mask = WorkingState.CurrentMask();
    // The mask is stored row by row, while SetCell gets the column first: a = 1, b = 2 puts
    // mask[5] in cell (2, 1).
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b)
            // Whole numbers only: the cast truncates toward zero, so ±1.414 shows as ±1.
            StringGrid1->SetCell(static_cast<int>(b), static_cast<int>(a),
                                 QString::number(static_cast<int>(mask[3 * a + b])));
    Image1->Repaint();
}

void TForm3::Button1Click(QObject*) {
    bool applied = false;
    if (const Refusal refusal =
            applyFilter(WorkingState, Image1->Picture(), Form1->Image2->Picture(), applied)) {
        ShowMessage(refusal.Sentence());
        return;
    }
    // Without a refusal the window closes even when applied stays false; only the repaint is
    // skipped.
    if (applied) Form1->Image2->Repaint();
    Close();
}

}  // namespace greylab
