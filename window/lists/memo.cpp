/*
 * Shows and edits text in a scrolled box whose lines live in lines_. The box adds two places in
 * that text, anchor_ and position_: equal, they are a bare cursor; apart, in either order, they
 * bound the selection. Cut, paste and deletion meet in Insert, which replaces what lies between
 * them. A change of lines_ is told to FollowChange, which drops the layouts and shifts both
 * places; PlaceCursor then sets them where an edit or a move ends.
 */
#include "window/lists/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextLayout>  // the layouts kept die with the box
#include <QTimerEvent>
#include <algorithm>

#include "window/lists/memo_parts.h"

using namespace memo_detail;

QString memo_detail::WithLineBreaks(QString text) {
    // The pair goes first: were a lone CR replaced before it, "a\r\nb" would become two line
    // breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    text.replace(QChar::LineSeparator, QChar('\n'));
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    return text;
}

TMemo::TMemo(const QString& text, QWidget* parent) : QAbstractScrollArea(parent), lines_(text), header_(text) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(&lines_, &TTextLines::changed, this, &TMemo::FollowChange);
    UpdateScrollRange();
}

TMemo::~TMemo() = default;

void TMemo::setPlainText(const QString& text) {
    lines_.SetText(text);
    PlaceCursor({0, 0}, {0, 0});
}

void TMemo::appendPlainText(const QString& text) {
    QString added = WithLineBreaks(text);
    // Only a text of one empty line takes the addition without a break before it; otherwise the
    // addition starts a new line, even when the last line is empty.
    if (!lines_.Line(lines_.Count() - 1).isEmpty() || lines_.Count() > 1) added.prepend(QChar('\n'));
    const TTextPos end = lines_.End();
    lines_.Replace(end, end, added);
}

QString TMemo::SelectedText() const { return lines_.Text(std::min(anchor_, position_), std::max(anchor_, position_)); }

void TMemo::SetCursor(TTextPos anchor, TTextPos position) {
    lines_.CloseTyping();
    PlaceCursor(lines_.Clamp(anchor), lines_.Clamp(position));
}

// Read-only stops undo, redo, cut and paste, which test the flag; setPlainText, appendPlainText
// and StartAfresh still change the text.
void TMemo::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TMemo::StartAfresh() {
    // With the header alone there is nothing to clear, so no edit is made.
    if (lines_.Count() == 1 && lines_.Line(0) == header_) return;
    lines_.Replace({0, 0}, lines_.End(), header_);
    MoveToEnd();
}

void TMemo::selectAll() {
    lines_.CloseTyping();
    PlaceCursor({0, 0}, lines_.End());
    OfferSelection();
}

void TMemo::undo() {
    if (readOnly_) return;
    if (const auto end = lines_.Undo()) PlaceCursor(*end, *end);
}

void TMemo::redo() {
    if (readOnly_) return;
    if (const auto end = lines_.Redo()) PlaceCursor(*end, *end);
}

void TMemo::copy() {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void TMemo::cut() {
    if (readOnly_ || !HasSelection()) return;
    copy();
    // With a selection, DeleteTo ignores its argument and removes what is selected.
    DeleteTo(position_);
}

void TMemo::paste() {
    if (readOnly_) return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty()) Insert(WithLineBreaks(text));
}

void TMemo::Insert(const QString& text, TTextLines::TEdit edit) {
    const TTextPos from = std::min(anchor_, position_), to = std::max(anchor_, position_);
    const TTextPos end = lines_.Replace(from, to, text, edit);
    PlaceCursor(end, end);
}

void TMemo::DeleteTo(TTextPos to, TTextLines::TEdit edit) {
    // Without a selection, the anchor moves to the given place and what lies between is deleted.
    // If that place is the cursor itself, nothing is selected and nothing changes.
    if (!HasSelection()) anchor_ = to;
    if (HasSelection()) Insert(QString(), edit);
}

void TMemo::PlaceCursor(TTextPos anchor, TTextPos position, bool keepDesiredX) {
    // Worked out before the members are overwritten, so that a selection just given up is
    // announced as well as a new one. The signals wait until the end, when their receivers find
    // the new places.
    const bool moved = position != position_, selection = HasSelection() || anchor != position;
    anchor_ = anchor;
    position_ = position;
    if (!keepDesiredX) desiredX_ = -1;
    EnsureCursorVisible();
    RestartBlink();
    viewport()->update();
    if (moved) emit cursorPositionChanged();
    if (selection) emit selectionChanged();
}

void TMemo::OfferSelection() {
    QClipboard* clipboard = QApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Keeps the cursor on its text when lines change around it (lines appended,
// an undo); the box's own edits place it afterwards.
void TMemo::FollowChange(int first, int removed, int added) {
    layouts_.clear();
    auto follow = [&](TTextPos at) {
        if (at.line >= first + removed) return TTextPos{at.line + added - removed, at.column};
        return lines_.Clamp(at);
    };
    anchor_ = follow(anchor_);
    position_ = follow(position_);
    UpdateScrollRange();
    viewport()->update();
    emit textChanged();
}

// ---- Caret

void TMemo::RestartBlink() {
    if (!hasFocus()) return;
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    // Half the flash time shows the caret and half hides it. With a time below 2 the timer stops
    // and the caret stays on, as it was set just above.
    if (flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretShown_ = false;
    viewport()->update();
}

void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CursorRect().toAlignedRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == autoScroll_.timerId()) {
        QScrollBar* bar = verticalScrollBar();
        // While the drag is held above or below the box, each tick scrolls one step. The unmoved
        // pointer then lies over other text, so looking up its place again extends the selection
        // from the same anchor.
        if (dragAt_.y() < 0) bar->setValue(bar->value() - 1);
        if (dragAt_.y() > viewport()->height()) bar->setValue(bar->value() + 1);
        PlaceCursor(anchor_, At(dragAt_));
    } else if (event->timerId() == tripleClick_.timerId()) {
        // A basic timer repeats until stopped; this one is needed for one interval only.
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
