#include "platform/widgets/TControls.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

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
    // Qt's scroll bars invert their controls, as for a document scrolled upwards; this one
    // is a slider. (Its keys are mapped in keyPressEvent; this setting keeps the wheel's
    // direction.)
    setInvertedControls(false);
    // QAbstractSlider emits valueChanged only when the value really changes, whatever moved
    // it (arrows, track, keys, dragging); a release where the drag left it emits nothing.
    // It is the last thing an action does, so a handler may still undo the change.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int position) {
        positionBeforeChange_ = reportedPosition_;
        reportedPosition_ = position;
        emit OnChange();
    });
}

void TScrollBar::UndoChange() {
    const QSignalBlocker quiet(this);
    setValue(positionBeforeChange_);
    reportedPosition_ = positionBeforeChange_;
}

void TScrollBar::EndPress() {
    setRepeatAction(SliderNoAction);
    if (!pressed_) return;
    pressed_ = false;
    const QPoint at = rect().center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QScrollBar::mouseReleaseEvent(&release);
}

void TScrollBar::keyPressEvent(QKeyEvent* event) {
    // A scroll bar's keys: Left and Up a line towards the start, Right and Down towards the
    // end, Page Up and Page Down a page, Home and End to either end. (Qt's own mapping turns
    // Up and Page Up towards the end once the arrow keys are made to step as on a slider.)
    SliderAction action = SliderNoAction;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            action = SliderSingleStepSub;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            action = SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = SliderToMinimum;
            break;
        case Qt::Key_End:
            action = SliderToMaximum;
            break;
        default:
            break;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (action == SliderNoAction || modifiers != Qt::NoModifier) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    triggerAction(action);
    event->accept();
}

void TScrollBar::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    QScrollBar::mousePressEvent(event);
}

void TScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    QScrollBar::mouseReleaseEvent(event);
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (clickPending_) changedDuringPress_ = true;
        if (row >= 0 && inputDepth_ > 0) emit OnClick();
    });
}

template <class Handle>
void TListBox::asUserInput(Handle handle) {
    if (inputDepth_++ == 0) {
        rowBeforeInput_ = currentRow();
        undoPending_ = false;
        releasePending_ = false;
    }
    handle();
    if (--inputDepth_ == 0) finishUserInput();
}

void TListBox::finishUserInput() {
    if (releasePending_) {
        releasePending_ = false;
        releasePress();
    }
    if (!undoPending_) return;
    undoPending_ = false;
    const QSignalBlocker quiet(this);
    if (rowBeforeInput_ >= 0) {
        setCurrentRow(rowBeforeInput_);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void TListBox::UndoChange() {
    undoPending_ = true;
    if (inputDepth_ == 0) finishUserInput();
}

void TListBox::EndPress() {
    if (!pressed_) return;
    pressed_ = false;
    clickPending_ = false;
    // The view is still inside its handling of the press; it lets go once that is done.
    if (inputDepth_ > 0)
        releasePending_ = true;
    else
        releasePress();
}

void TListBox::releasePress() {
    QMouseEvent release(QEvent::MouseButtonRelease, pressedAt_, viewport()->mapToGlobal(pressedAt_),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QListWidget::mouseReleaseEvent(&release);
}

void TListBox::focusInEvent(QFocusEvent* event) {
    const bool hadCurrentRow = currentIndex().isValid();
    QListWidget::focusInEvent(event);
    // Qt makes the first row current when a list without one gets the focus from the
    // keyboard or the window system; here only the user picks rows.
    if (!hadCurrentRow && currentIndex().isValid()) {
        const QSignalBlocker quiet(this);
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    pressedAt_ = event->position().toPoint();
    clickPending_ = true;
    changedDuringPress_ = false;
    asUserInput([&] { QListWidget::mousePressEvent(event); });
}

void TListBox::mouseMoveEvent(QMouseEvent* event) {
    asUserInput([&] { QListWidget::mouseMoveEvent(event); });
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
    asUserInput([&] {
        pressed_ = false;
        QListWidget::mouseReleaseEvent(event);
        // A click on the row that was already selected selects it again.
        const bool onCurrentRow =
            itemAt(event->position().toPoint()) == currentItem() && currentItem();
        const bool click = clickPending_ && !changedDuringPress_ && onCurrentRow;
        clickPending_ = false;
        if (click) emit OnClick();
    });
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    asUserInput([&] {
        // With no row selected Qt takes every movement to the first row; End goes to the last.
        if (event->key() == Qt::Key_End && currentRow() < 0 && count() > 0 &&
            event->modifiers() == Qt::NoModifier) {
            setCurrentRow(count() - 1);
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    });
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
