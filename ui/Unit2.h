#pragma once
// The thresholding window: a preview binarised at the slider's threshold, "ok" and "close".

#include "platform/widgets/TControls.h"
#include "platform/widgets/TForm.h"
#include "platform/widgets/TImage.h"
#include "ui_Unit2.h"

namespace greylab {

class TForm2 : public TForm, public Ui::TForm2 {
    Q_OBJECT
  public:
    explicit TForm2(QWidget* parent = nullptr);

    void closeClick(QObject* Sender);
    void okClick(QObject* Sender);
    void ScrollBar1Change(QObject* Sender);
};

extern TForm2* Form2;

}  // namespace greylab
