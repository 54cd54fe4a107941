// TMemo's mouse, context menu and wheel.
#include "window/lists/memo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextLayout>
#include <QWheelEvent>

#include "window/lists/memo_parts.h"

using namespace memo_detail;

void TMemo::mousePressEvent(QMouseEvent* event) {
    const TTextPos at = At(event->position());
    // Runs for every button before any branch, so typing after a click, even a click where the
    // cursor already stands, cannot merge with the undo step before it.
    lines_.CloseTyping();
    if (event->button() == Qt::LeftButton) {
        // A press counts as the third click only while the timer started by mouseDoubleClickEvent
        // runs and the pointer has stayed near that double click.
        if (tripleClick_.isActive() &&
            (event->position().toPoint() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            tripleClick_.stop();
            const TTextPos end = at.line + 1 < lines_.Count() ? TTextPos{at.line + 1, 0} : lines_.End();
            PlaceCursor({at.line, 0}, end);
            OfferSelection();
            // Leaves dragging_ unset, so a small move before the button comes up does not shrink
            // the line selection.
            return;
        }
        PlaceCursor(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
        dragging_ = true;
        dragAt_ = event->position();
    } else if (event->button() == Qt::MiddleButton && !readOnly_ && QApplication::clipboard()->supportsSelection()) {
        // Only platforms with a separate mouse selection, such as X11, get here. The cursor moves
        // to the click even when that selection is empty.
        const QString text = QApplication::clipboard()->text(QClipboard::Selection);
        PlaceCursor(at, at);
        if (!text.isEmpty()) Insert(WithLineBreaks(text));
    }
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    dragAt_ = event->position();
    const bool outside = dragAt_.y() < 0 || dragAt_.y() > viewport()->height();
    // Started only when idle: restarting the timer at each move would put off its next tick, and a
    // pointer kept moving outside the box might never scroll it.
    if (outside && !autoScroll_.isActive()) autoScroll_.start(kAutoScrollMs, this);
    if (!outside) autoScroll_.stop();
    PlaceCursor(anchor_, At(dragAt_));
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    autoScroll_.stop();
    OfferSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click of another button counts as a plain press, so two fast middle clicks
    // paste twice.
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    const TTextPos at = At(event->position());
    const QTextLayout& layout = Layout(at.line);
    const int length = static_cast<int>(lines_.Line(at.line).size());
    // The word under the pointer: from the word start at or before it to the
    // next word end, walked by the letters as drawn, so that a letter of two
    // units (an emoji) or with accents stays whole.
    int start = at.column;
    if (start > 0 && !layout.isValidCursorPosition(start)) start = layout.previousCursorPosition(start);
    // Both ends set out from the pointer's column. In "foo bar", column 5 walks back to 4 and on
    // to 7; column 3, just after "foo", walks back to 0 and stays at 3.
    int end = start;
    if (length > 0) {
        const QString& text = lines_.Line(at.line);
        // Tests the whole code point that starts at i, since half of a surrogate pair is never a
        // letter by itself.
        auto inWord = [&](int i) {
            const char32_t c = text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()
                                   ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                   : text[i].unicode();
            return QChar::isLetterOrNumber(c) || c == '_';
        };
        while (start > 0 && inWord(layout.previousCursorPosition(start))) start = layout.previousCursorPosition(start);
        while (end < length && inWord(end)) end = layout.nextCursorPosition(end);
        if (start == end && end < length) end = layout.nextCursorPosition(end);  // a single sign or space
    }
    // On an empty line, or at a line's end after a sign, start equals end and nothing is selected.
    PlaceCursor({at.line, start}, {at.line, end});
    OfferSelection();
    doubleClickAt_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateStandardContextMenu();
    // popup() returns at once, so the menu has to delete itself; otherwise each right click would
    // leave one more child on the box until the box goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

QMenu* TMemo::CreateStandardContextMenu() {
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    const bool editable = !readOnly_;
    add(tr("&Undo"), QKeySequence::Undo, editable && lines_.CanUndo(), &TMemo::undo);
    add(tr("&Redo"), QKeySequence::Redo, editable && lines_.CanRedo(), &TMemo::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, editable && HasSelection(), &TMemo::cut);
    add(tr("&Copy"), QKeySequence::Copy, HasSelection(), &TMemo::copy);
    add(tr("&Paste"), QKeySequence::Paste, editable && !QApplication::clipboard()->text().isEmpty(), &TMemo::paste);
    add(tr("Delete"), QKeySequence::Delete, editable && HasSelection(), [this] {
        if (!readOnly_) DeleteTo(position_);  // the box may have turned read-only while the menu was open
    });
    menu->addSeparator();
    // Greyed only for an empty text, whose end is {0, 0}; a lone line break already ends at {1,
    // 0}.
    add(tr("Select All"), QKeySequence::SelectAll, lines_.End() != TTextPos{}, &TMemo::selectAll);
    return menu;
}

void TMemo::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
    // Ctrl+wheel scrolls as the wheel alone does (the bar would page).
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->phase(), event->inverted(), event->source());
    QAbstractScrollArea::wheelEvent(&plain);
    // The base class answered on the copy. Its answer is carried back because Qt reads the
    // original event to decide whether the parent widget gets the wheel.
    event->setAccepted(plain.isAccepted());
}
