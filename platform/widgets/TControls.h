#pragma once
// The standard controls the windows use. Most are Qt's own widgets under the names the
// windows know; a class of our own exists only where the behaviour the windows rely on
// differs from Qt's.

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>

namespace greylab {

using TButton = QPushButton;

// A lowered box drawn around other controls; it paints only its frame.
class TBevel : public QFrame {
    Q_OBJECT
  public:
    explicit TBevel(QWidget* parent = nullptr);
};

// A label that sizes itself to its text and keeps its left edge.
class TLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TLabel(QWidget* parent = nullptr);
    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }
};

// A slider whose OnChange fires once for each new position and never for an unchanged one.
class TScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    explicit TScrollBar(QWidget* parent = nullptr);
    int Position() const { return value(); }

    // Puts the position back where it stood before the change that fired OnChange, without
    // firing again: for a handler that refuses the change.
    void UndoChange();
    // Lets go of a press on an arrow, the track or the thumb as its release would, so that
    // nothing repeats (see HeldInput.h).
    void EndPress();

  signals:
    void OnChange();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int reportedPosition_ = 0;  // the position the last OnChange announced
    int positionBeforeChange_ = 0;
    bool pressed_ = false;
};

// A list whose OnClick fires after every selection by the user: a click on a row (the
// selected one too), a move with the keyboard, or typing the start of a row's text. Only
// the user selects: the keyboard focus arriving at the list (by Tab, by a click elsewhere,
// or by the window being shown again) selects nothing.
class TListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent = nullptr);
    int ItemIndex() const { return currentRow(); }

    // Puts back the row selected before the user's pick that fired OnClick (none, if none
    // was), without firing again: for a handler that refuses the pick. It takes effect
    // once the input event of the pick has been handled.
    void UndoChange();
    // Lets go of a press on the list as its release would (see HeldInput.h).
    void EndPress();

  signals:
    void OnClick();

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Runs the list's own handling of one input event; selections made meanwhile are the
    // user's. What a handler asked for during it is done once the event has been handled.
    template <class Handle>
    void asUserInput(Handle handle);
    void finishUserInput();
    void releasePress();

    int inputDepth_ = 0;
    int rowBeforeInput_ = -1;
    bool undoPending_ = false;
    bool releasePending_ = false;
    bool pressed_ = false;
    bool clickPending_ = false;
    bool changedDuringPress_ = false;
    QPoint pressedAt_;
};

// A grid of read-only text cells addressed column first, then row.
class TStringGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit TStringGrid(QWidget* parent = nullptr);
    void SetCell(int col, int row, const QString& text);
    QString Cell(int col, int row) const;
};

// A single-text status line along the bottom edge of its window, spanning its width.
class TStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit TStatusBar(QWidget* parent = nullptr);
    void SetSimpleText(const QString& text);
    QString SimpleText() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followParent();
    QLabel* text_;
};

}  // namespace greylab
