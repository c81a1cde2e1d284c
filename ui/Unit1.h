#pragma once
// The main window: the source view, the result view, the five commands and the status line.

#include "platform/widgets/TControls.h"
#include "platform/widgets/TFileDialogs.h"
#include "platform/widgets/TForm.h"
#include "platform/widgets/TImage.h"
#include "session/ImageState.h"
#include "ui_Unit1.h"

namespace greylab {

class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

    void Button1Click(QObject* Sender);  // open
    void Button2Click(QObject* Sender);  // Grey Tone
    void Button3Click(QObject* Sender);  // Thresholding
    void Button4Click(QObject* Sender);  // Filtering
    void Button5Click(QObject* Sender);  // save
};

extern TForm1* Form1;

// The working state the three windows share for the whole run, used by their handlers
// directly.
extern ImageState WorkingState;

}  // namespace greylab
