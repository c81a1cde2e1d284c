#pragma once
// The filtering window: the list of masks, the chosen mask's weights, a preview of the
// convolution, "ok" and "close".

#include "platform/widgets/TControls.h"
#include "platform/widgets/TForm.h"
#include "platform/widgets/TImage.h"
#include "ui_Unit3.h"

namespace greylab {

class TForm3 : public TForm, public Ui::TForm3 {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);

    void Button2Click(QObject* Sender);  // close
    void ListBox1Click(QObject* Sender);
    void Button1Click(QObject* Sender);  // ok
};

extern TForm3* Form3;

}  // namespace greylab
