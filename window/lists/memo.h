#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <memory>
#include <unordered_map>

#include "window/lists/text_lines.h"

class QMenu;
class QTextLayout;

// The text box that holds a position list: an editable plain text box over
// its lines (TTextLines), drawn as Qt's plain text edit draws. It lays out
// only the lines in view, so a list of a million lines takes what its
// strings take to append, select, copy, replace or undo, where a text
// document takes seconds for each.
//
// It edits as a plain text box does: typing, selection by keys and mouse
// (double click a word, triple click a line), copy, cut and paste (plain
// text; the middle button pastes X11's selection), undo and redo (typing, or
// a run of Backspaces or Deletes, at one place undoes as one step), a context
// menu, and the system's input methods' committed text (with the text beside
// the cursor they replace). As this program's lists want it:
// - lines wrap anywhere, so that a long pasted line stays in view;
// - a line separator (Shift+Return, or U+2028 or a carriage return in
//   pasted text) is a line break: every line the user sees is a line;
// - Tab moves the focus on instead of typing a tab;
// - Ctrl+wheel scrolls (a text edit would zoom its font).
// Read-only, it still moves its cursor, selects and copies.
class TMemo final : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The box starts holding text, its header, with its cursor at the start.
    explicit TMemo(const QString& text, QWidget* parent = nullptr);
    ~TMemo() override;

    TTextLines& Lines() { return lines_; }
    const TTextLines& Lines() const { return lines_; }
    QString toPlainText() const { return lines_.PlainText(); }
    // The whole text, replaced; undo and redo start empty.
    void setPlainText(const QString& text);
    // Adds text as a new last line (or lines), as one undo step.
    void appendPlainText(const QString& text);

    // The cursor: where a selection started (its anchor) and where the
    // cursor is. They are equal when nothing is selected.
    TTextPos Anchor() const { return anchor_; }
    TTextPos Position() const { return position_; }
    bool HasSelection() const { return anchor_ != position_; }
    QString SelectedText() const;
    // Moves the cursor (clamped into the text) and shows it.
    void SetCursor(TTextPos anchor, TTextPos position);
    void MoveToEnd() { SetCursor(lines_.End(), lines_.End()); }

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Holds only the header again, as at start, in one undo step: Ctrl+Z
    // brings back every line it replaced. Nothing (no undo step) when the
    // box already holds only the header.
    void StartAfresh();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // The place nearest a point of the box, and where a place's character
    // stands (as tall as its row, as wide as the character), in the box's
    // own coordinates: for assistive technology.
    TTextPos PlaceAt(QPoint point) const;
    QRect CharacterRect(TTextPos at) const;

    // The box's own context menu, with its standard items.
    QMenu* CreateStandardContextMenu();

public slots:
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();

signals:
    void cursorPositionChanged();
    void selectionChanged();
    void textChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class TMove {
        kNextChar, kPreviousChar, kNextWord, kPreviousWord, kNextRow, kPreviousRow,
        kRowStart, kRowEnd, kLineStart, kLineEnd, kTextStart, kTextEnd, kNextPage, kPreviousPage
    };

    // The line laid out at the box's width, from a small cache.
    const QTextLayout& Layout(int line) const;
    qreal LineHeight(int line) const;
    int FirstShown() const;
    // Where line's top is drawn, if it is from the first line shown on; for
    // a line below the box, some place below it.
    qreal TopOf(int line) const;
    // The place nearest a point of the viewport; onCharacter: the place
    // before the character under the point, rather than the nearest gap.
    TTextPos At(QPointF point, bool onCharacter = false) const;
    QRectF CursorRect() const { return RectAt(position_); }
    QRectF RectAt(TTextPos at) const;  // a cursor's rectangle at a place, in the viewport
    TTextPos Moved(TTextPos from, TMove move);

    bool HandlesKey(QKeyEvent* event) const;
    bool MoveByKey(QKeyEvent* event);
    bool EditByKey(QKeyEvent* event);
    // Replaces the selection by text at the cursor; the cursor ends after it.
    void Insert(const QString& text, TTextLines::TEdit edit = TTextLines::TEdit::kOther);
    // The selection, or from the cursor to to.
    void DeleteTo(TTextPos to, TTextLines::TEdit edit = TTextLines::TEdit::kOther);
    void PlaceCursor(TTextPos anchor, TTextPos position, bool keepDesiredX = false);
    void OfferSelection();  // X11's selection holds the selected text
    void FollowChange(int first, int removed, int added);
    void UpdateScrollRange();
    void EnsureCursorVisible();
    void RestartBlink();

    TTextLines lines_;
    QString header_;
    TTextPos anchor_, position_;
    // Rows of the first line shown that lie above the box: only a line
    // taller than the box (a long pasted one) is shown from a later row.
    int topRow_ = 0;
    qreal desiredX_ = -1;  // the column kept over moves up and down
    bool readOnly_ = false;
    bool caretShown_ = false;
    QBasicTimer blink_, autoScroll_;
    QPointF dragAt_;  // the pointer while a drag selects
    bool dragging_ = false;
    QBasicTimer tripleClick_;  // a press while it runs selects the line
    QPoint doubleClickAt_;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> layouts_;
};
