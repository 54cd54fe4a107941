// TMemo's keys and input methods: moves and edits by the platform's
// standard key sequences, typed text, and committed input-method text.
#include "window/lists/memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "window/lists/memo_parts.h"

using namespace memo_detail;

namespace {

// Tells text to insert from commands and control keys. Every code point must pass, so the "\t" of
// Tab or the "\b" of Backspace is no typed text. HandlesKey and EditByKey both ask it, so that a
// key kept from the shortcuts is also one that types.
bool IsTyped(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    // Ctrl with a letter is a command; AltGr (Ctrl+Alt on some systems) types.
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
    // By code points: a character beyond the first 65536 comes as two units,
    // neither printable alone. Joiners and marks of direction (a Persian
    // keyboard types the zero width non-joiner) and private characters type
    // as in any text box.
    const auto points = text.toUcs4();
    return std::all_of(points.begin(), points.end(), [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return QChar::isPrint(c) || category == QChar::Other_Format || category == QChar::Other_PrivateUse;
    });
}

}  // namespace

// Works out where a move leads without moving the cursor, so that it serves deletions (by word or
// character) as well as cursor keys. Its one side effect is on desiredX_, which moves by rows and
// pages set. A sideways move that finds no further text returns from unchanged.
TTextPos TMemo::Moved(TTextPos from, TMove move) {
    const QString& text = lines_.Line(from.line);
    const QTextLayout& layout = Layout(from.line);
    // At a wrap, the column where two rows meet belongs to the later row. The row can be invalid,
    // so each use of it checks first.
    const QTextLine row = layout.lineForTextPosition(from.column);
    auto rowMove = [&](int rows) {
        // Up or down by rows of the laid-out lines, keeping the column's x.
        if (desiredX_ < 0 && row.isValid()) desiredX_ = row.cursorToX(from.column);
        TTextPos at = from;
        int rowIndex = row.isValid() ? row.lineNumber() : 0;
        // Walks one row at a time, because the number of rows in a line is known only once it is
        // laid out. From the last row of a three-row line, one step down gives row 0 of the next
        // line; one step up from there gives row 2 again.
        for (int step = 0; step < std::abs(rows); ++step) {
            if (rows > 0) {
                if (rowIndex + 1 < Layout(at.line).lineCount()) {
                    ++rowIndex;
                } else if (at.line + 1 < lines_.Count()) {
                    ++at.line;
                    rowIndex = 0;
                } else {
                    // Moving down past the last row goes to the end of the text rather than
                    // staying put, also when a page move runs out of rows halfway. Moving up past
                    // the first row goes to the start likewise.
                    return lines_.End();
                }
            } else {
                if (rowIndex > 0) {
                    --rowIndex;
                } else if (at.line > 0) {
                    --at.line;
                    rowIndex = Layout(at.line).lineCount() - 1;
                } else {
                    return TTextPos{0, 0};
                }
            }
        }
        return TTextPos{at.line, Layout(at.line).lineAt(rowIndex).xToCursor(desiredX_)};
    };
    // A page is one row less than fits, so that a row of the old view stays as context: a viewport
    // 200 high with rows of 16 fits 12 whole rows and moves by 11. The lower bound of 1 keeps the
    // page keys moving in a very low box.
    const int pageRows = std::max(1, static_cast<int>(viewport()->height() / QFontMetricsF(font()).lineSpacing()) - 1);
    switch (move) {
        case TMove::kNextChar:
            // The layout steps over whole characters as the user sees them, so the cursor never
            // lands inside a surrogate pair or between a letter and its combining accent. At the
            // line's end the break itself counts as one step, to column 0 of the next line.
            if (from.column < text.size()) return {from.line, layout.nextCursorPosition(from.column)};
            return from.line + 1 < lines_.Count() ? TTextPos{from.line + 1, 0} : from;
        case TMove::kPreviousChar:
            if (from.column > 0) return {from.line, layout.previousCursorPosition(from.column)};
            return from.line > 0 ? TTextPos{from.line - 1, static_cast<int>(lines_.Line(from.line - 1).size())} : from;
        case TMove::kNextWord:
            // A word move stops at each line break: from a line's end it goes only to the start of
            // the next line, not past its first word.
            if (from.column < text.size()) return {from.line, layout.nextCursorPosition(from.column, QTextLayout::SkipWords)};
            return from.line + 1 < lines_.Count() ? TTextPos{from.line + 1, 0} : from;
        case TMove::kPreviousWord:
            if (from.column > 0) return {from.line, layout.previousCursorPosition(from.column, QTextLayout::SkipWords)};
            return from.line > 0 ? TTextPos{from.line - 1, static_cast<int>(lines_.Line(from.line - 1).size())} : from;
        case TMove::kNextRow: return rowMove(1);
        case TMove::kPreviousRow: return rowMove(-1);
        case TMove::kNextPage: return rowMove(pageRows);
        case TMove::kPreviousPage: return rowMove(-pageRows);
        case TMove::kRowStart: return {from.line, row.isValid() ? row.textStart() : 0};
        case TMove::kRowEnd: {
            if (!row.isValid()) return from;
            const int end = row.textStart() + row.textLength();
            // A wrapped row ends before the next row's first character.
            const bool wrapped = row.lineNumber() + 1 < layout.lineCount();
            // If a wrapped row covers columns 0 to 9, end is 10, which is drawn at the start of
            // the next row; returning it would put the cursor there, and pressing End again would
            // run on to that row's end. The step back gives 9.
            return {from.line, wrapped ? layout.previousCursorPosition(end) : end};
        }
        case TMove::kLineStart: return {from.line, 0};
        case TMove::kLineEnd: return {from.line, static_cast<int>(text.size())};
        case TMove::kTextStart: return {0, 0};
        case TMove::kTextEnd: return lines_.End();
    }
    return from;
}

namespace {

// The kind is a TMove held as an int, since that enum is private to TMemo and cannot be named
// here; MoveByKey casts it back.
struct TMoveKey {
    QKeySequence::StandardKey move, select;
    int kind;
};

}  // namespace

// Handles the keys that leave the text alone, and so works in a read-only box too. Returns whether
// the key was one of them, even if the cursor had nowhere to go.
bool TMemo::MoveByKey(QKeyEvent* event) {
    static const TMoveKey kKeys[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, static_cast<int>(TMove::kNextChar)},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, static_cast<int>(TMove::kPreviousChar)},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, static_cast<int>(TMove::kNextWord)},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, static_cast<int>(TMove::kPreviousWord)},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, static_cast<int>(TMove::kNextRow)},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, static_cast<int>(TMove::kPreviousRow)},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, static_cast<int>(TMove::kRowStart)},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, static_cast<int>(TMove::kRowEnd)},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, static_cast<int>(TMove::kLineStart)},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, static_cast<int>(TMove::kLineEnd)},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, static_cast<int>(TMove::kTextStart)},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, static_cast<int>(TMove::kTextEnd)},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, static_cast<int>(TMove::kNextPage)},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, static_cast<int>(TMove::kPreviousPage)},
    };
    for (const TMoveKey& key : kKeys) {
        const bool select = event->matches(key.select);
        if (!select && !event->matches(key.move)) continue;
        const auto move = static_cast<TMove>(key.kind);
        const bool vertical = move == TMove::kNextRow || move == TMove::kPreviousRow || move == TMove::kNextPage ||
                              move == TMove::kPreviousPage;
        // Moved runs before PlaceCursor, which is told to keep desiredX_ only for vertical moves;
        // any other move lets go of the column.
        TTextPos to = Moved(position_, move);
        // Without Shift, a move sideways from a selection goes to its edge.
        if (!select && HasSelection() && move == TMove::kNextChar) to = std::max(anchor_, position_);
        if (!select && HasSelection() && move == TMove::kPreviousChar) to = std::min(anchor_, position_);
        // Ends the current run of typing, so that what is typed after the move undoes as a step of
        // its own.
        lines_.CloseTyping();
        // Without Shift, anchor and cursor both go to the new place, which clears the selection;
        // with Shift the anchor stays and the selection grows or shrinks.
        PlaceCursor(select ? anchor_ : to, to, vertical);
        if (select) OfferSelection();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    return false;
}

// Called only for keys MoveByKey did not take. The order of the tests matters: standard sequences
// come first, and plain typed text last.
bool TMemo::EditByKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) return undo(), true;
    if (event->matches(QKeySequence::Redo)) return redo(), true;
    if (event->matches(QKeySequence::Cut)) return cut(), true;
    if (event->matches(QKeySequence::Paste)) return paste(), true;
    // Placed after the four commands above, so their keys count as handled in a read-only box as
    // well, while the edits below are not reached.
    if (readOnly_) return false;
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // With a selection, DeleteTo removes that and the place passed here plays no part; the
        // same holds for the other deletions below.
        DeleteTo(Moved(position_, TMove::kPreviousWord));
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfWord)) {
        DeleteTo(Moved(position_, TMove::kNextWord));
        return true;
    }
    const int key = event->key();
    // Shift and the keypad flag are dropped, so Shift+Backspace erases as Backspace does and the
    // keypad's Enter starts a line as Return does.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // A run of Backspaces or Deletes undoes as one step; a selection deleted
    // as a step of its own.
    const TTextLines::TEdit erasing = HasSelection() ? TTextLines::TEdit::kOther : TTextLines::TEdit::kErasing;
    if (mods == Qt::NoModifier && key == Qt::Key_Backspace) {
        // One code point back, as a text box takes it: the last accent or
        // jamo typed, not the whole letter it joined (Delete takes that).
        const QString& text = lines_.Line(position_.line);
        int column = position_.column;
        // At a line's start the previous place is the end of the line above, so what is erased is
        // the break, which joins the two lines.
        if (column == 0) {
            DeleteTo(Moved(position_, TMove::kPreviousChar), erasing);
        } else {
            --column;
            // A character beyond the first 65536 takes two units, and removing one would leave
            // half of it. In "a" followed by an emoji, with the cursor at column 3, column goes to
            // 2, finds the low half there and goes on to 1, so both units are erased.
            if (column > 0 && text[column].isLowSurrogate() && text[column - 1].isHighSurrogate()) --column;
            DeleteTo({position_.line, column}, erasing);
        }
        return true;
    }
    if (event->matches(QKeySequence::Delete)) {
        DeleteTo(Moved(position_, TMove::kNextChar), erasing);
        return true;
    }
    // Return, Shift+Return (a line separator elsewhere) and Enter each start a line.
    if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Insert(QStringLiteral("\n"));
        return true;
    }
    if (IsTyped(event)) {
        Insert(event->text(), TTextLines::TEdit::kTyping);
        return true;
    }
    return false;
}

// Must stay in step with MoveByKey and EditByKey: a key they learn but this does not know goes to
// a window shortcut that uses the same sequence, and never reaches the box.
bool TMemo::HandlesKey(QKeyEvent* event) const {
    // Asked before the window's shortcuts: only keys the box acts on are kept.
    static const QKeySequence::StandardKey kOwn[] = {
        QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine, QKeySequence::SelectPreviousLine, QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectNextPage,
        QKeySequence::SelectPreviousPage, QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Undo,
        QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord};
    for (QKeySequence::StandardKey key : kOwn)
        if (event->matches(key)) return true;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier &&
        (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter))
        return true;
    // A read-only box does not claim typed characters, so a window shortcut on a plain letter
    // still works while it has the focus.
    return !readOnly_ && IsTyped(event);
}

// Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key come back as an
// ordinary key press, which keyPressEvent then handles; nothing is edited here.
bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandlesKey(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (MoveByKey(event) || EditByKey(event)) return event->accept();
    // An ignored key goes on to the parent widget. The scroll area's own handler is not called, so
    // the arrow and page keys move the cursor instead of just the scroll bar.
    event->ignore();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    // An event that only updates text still being composed commits and replaces nothing, and is
    // ignored. One that commits an empty string but has a replacement length goes on, as it
    // deletes text.
    if (readOnly_ || (event->commitString().isEmpty() && event->replacementLength() == 0)) return event->ignore();
    // An input method that reads the line around the cursor (ImSurroundingText)
    // may replace some of it, placed from the cursor, by what it commits: a
    // Vietnamese one turns a typed "a" into "â" so. A selection goes first.
    if (event->replacementStart() != 0 || event->replacementLength() != 0) {
        // Removing the selection first leaves a single cursor, from which replacementStart is
        // counted.
        if (HasSelection()) Insert(QString(), TTextLines::TEdit::kTyping);
        const int length = static_cast<int>(lines_.Line(position_.line).size());
        // With "xa" and the cursor at column 2, a start of -1 and a length of 1 give from = 1 and
        // an end of 2, so "a" is selected and the commit replaces it. Both ends are clamped to the
        // cursor's line, so a replacement cannot reach into a neighbouring line.
        const int from = std::clamp(position_.column + event->replacementStart(), 0, length);
        // The fields are set directly, without PlaceCursor, because this selection exists only for
        // the Insert below to replace.
        anchor_ = {position_.line, from};
        position_ = {position_.line, std::clamp(from + event->replacementLength(), from, length)};
    }
    Insert(WithLineBreaks(event->commitString()), TTextLines::TEdit::kTyping);
    event->accept();
}

// Everything is told in terms of the cursor's line alone: the surrounding text is that line and
// the positions are columns in it, the same terms in which inputMethodEvent applies a replacement.
QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return !readOnly_;
        // The cursor's rectangle is in the viewport's coordinates, while Qt expects the widget's,
        // so the viewport's offset is added.
        case Qt::ImCursorRectangle: return CursorRect().toAlignedRect().translated(viewport()->pos());
        case Qt::ImCursorPosition: return position_.column;
        // An anchor on another line has no column in the surrounding text, so the cursor's own is
        // given, as if nothing were selected; the current selection is then reported empty to
        // match. With the anchor at {3, 5} and the cursor at {4, 2}, both positions are 2.
        case Qt::ImAnchorPosition: return anchor_.line == position_.line ? anchor_.column : position_.column;
        case Qt::ImSurroundingText: return lines_.Line(position_.line);
        case Qt::ImCurrentSelection: return anchor_.line == position_.line ? SelectedText() : QString();
        default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}
