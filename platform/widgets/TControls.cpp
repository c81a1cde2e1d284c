#include "TControls.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace greylab {

TBevel::TBevel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::SetCaption(const QString& caption) {
    const int left = x();
    setText(caption);
    adjustSize();
    move(left, y());
}

TScrollBar::TScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    // Qt's scroll bars invert their keys (Left steps up); a slider's Left steps down.
    setInvertedControls(false);
    // QAbstractSlider emits valueChanged only when the value really changes, whatever moved
    // it (arrows, track, keys, dragging); a release where the drag left it emits nothing.
    connect(this, &QAbstractSlider::valueChanged, this, &TScrollBar::OnChange);
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (clickPending_) changedDuringPress_ = true;
        if (row >= 0) emit OnClick();
    });
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    clickPending_ = true;
    changedDuringPress_ = false;
    QListWidget::mousePressEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    // A click on the row that was already selected selects it again.
    const bool onCurrentRow = itemAt(event->position().toPoint()) == currentItem() && currentItem();
    if (clickPending_ && !changedDuringPress_ && onCurrentRow) emit OnClick();
    clickPending_ = false;
}

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TStringGrid::SetCell(int col, int row, const QString& text) {
    QTableWidgetItem* cell = item(row, col);
    if (cell == nullptr) {
        cell = new QTableWidgetItem();
        setItem(row, col, cell);
    }
    cell->setText(text);
}

QString TStringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this)) {
    addWidget(text_, 1);
    setSizeGripEnabled(true);
    if (parent != nullptr) parent->installEventFilter(this);
}

void TStatusBar::SetSimpleText(const QString& text) { text_->setText(text); }

QString TStatusBar::SimpleText() const { return text_->text(); }

bool TStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        followParent();
    return QStatusBar::eventFilter(watched, event);
}

void TStatusBar::followParent() {
    auto* owner = parentWidget();
    if (owner == nullptr) return;
    const int h = height();
    setGeometry(0, owner->height() - h, owner->width(), h);
}

}  // namespace greylab
