#include "platform/widgets/TForm.h"

#include <QCloseEvent>
#include <QVariant>

#include "platform/widgets/TApplication.h"
#include "platform/widgets/TControls.h"

namespace greylab {

namespace {

void applyPixelHeight(QWidget* widget) {
    const QVariant height = widget->property("PixelHeight");
    if (!height.isValid()) return;
    QFont font = widget->font();
    font.setPixelSize(height.toInt());
    widget->setFont(font);
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

void TForm::applyDescription() {
    applyPixelHeight(this);
    for (QWidget* child : findChildren<QWidget*>()) applyPixelHeight(child);
    // Labels size themselves to their text in their own font, as they do when it changes.
    for (TLabel* label : findChildren<TLabel*>()) label->SetCaption(label->Caption());

    const QVariant left = property("Left");
    const QVariant top = property("Top");
    if (left.isValid() && top.isValid()) move(left.toInt(), top.toInt());

    if (property("FixedFrame").toBool()) {
        setFixedSize(size());
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    }
}

void TForm::Show() {
    show();
    raise();
    activateWindow();
}

void TForm::closeEvent(QCloseEvent* event) {
    // No window refuses to close, and closing only hides it: its controls keep their state.
    // Closing the main window ends the run as well.
    event->accept();
    auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance());
    if (app != nullptr && app->MainForm() == this) app->Terminate();
}

}  // namespace greylab
