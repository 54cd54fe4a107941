#include "window/lists/memo.h"

#include "window/lists/memo_accessible.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The space between the frame and the text, as a plain text edit leaves it.
constexpr qreal kMargin = 4;
// Lines laid out and kept; more are dropped (a screenful is a dozen).
constexpr std::size_t kLayoutsKept = 512;
constexpr int kAutoScrollMs = 50;

// Pasted text with every line break as this box's: a line separator, a
// paragraph separator, CR LF and a lone CR each start a line.
QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    text.replace(QChar::LineSeparator, QChar('\n'));
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    return text;
}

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

TMemo::TMemo(const QString& text, QWidget* parent) : QAbstractScrollArea(parent), lines_(text), header_(text) {
    InstallMemoAccessibility(this);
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
    if (!lines_.Line(lines_.Count() - 1).isEmpty() || lines_.Count() > 1) added.prepend(QChar('\n'));
    const TTextPos end = lines_.End();
    lines_.Replace(end, end, added);
}

QString TMemo::SelectedText() const { return lines_.Text(std::min(anchor_, position_), std::max(anchor_, position_)); }

void TMemo::SetCursor(TTextPos anchor, TTextPos position) {
    lines_.CloseTyping();
    PlaceCursor(lines_.Clamp(anchor), lines_.Clamp(position));
}

void TMemo::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
}

void TMemo::StartAfresh() {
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
    if (!HasSelection()) anchor_ = to;
    if (HasSelection()) Insert(QString(), edit);
}

void TMemo::PlaceCursor(TTextPos anchor, TTextPos position, bool keepDesiredX) {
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

// ---- Layout and drawing

const QTextLayout& TMemo::Layout(int line) const {
    auto found = layouts_.find(line);
    if (found != layouts_.end()) return *found->second;
    if (layouts_.size() >= kLayoutsKept) layouts_.clear();
    auto layout = std::make_unique<QTextLayout>(lines_.Line(line), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal width = std::max<qreal>(1, viewport()->width() - 2 * kMargin);
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLeadingIncluded(true);  // as a plain text edit lays out: a fallback font's leading counts
        row.setLineWidth(width);
        row.setPosition(QPointF(0, height));
        height += row.height();
    }
    layout->endLayout();
    return *layouts_.emplace(line, std::move(layout)).first->second;
}

qreal TMemo::LineHeight(int line) const {
    const QTextLayout& layout = Layout(line);
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

int TMemo::FirstShown() const { return std::clamp(verticalScrollBar()->value(), 0, lines_.Count() - 1); }

qreal TMemo::TopOf(int line) const {
    const int first = FirstShown();
    qreal y = first == 0 ? kMargin : 0;  // the top margin belongs to the first line
    if (topRow_ > 0) {
        const QTextLayout& layout = Layout(first);
        y -= layout.lineAt(std::min(topRow_, layout.lineCount() - 1)).y();
    }
    // Below the box, how far does not matter: a cursor scrolled far out of
    // sight is not walked to (the caret blinks twice a second).
    const qreal room = viewport()->height();
    for (int l = first; l < line && y <= room; ++l) y += LineHeight(l);
    return y;
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.setPen(pal.text().color());
    const TTextPos from = std::min(anchor_, position_), to = std::max(anchor_, position_);
    const int bottom = event->rect().bottom() + 1;
    qreal y = TopOf(FirstShown());
    for (int line = FirstShown(); line < lines_.Count() && y < bottom; ++line) {
        const QTextLayout& layout = Layout(line);
        const qreal height = LineHeight(line);
        if (y + height > event->rect().top()) {
            QList<QTextLayout::FormatRange> selections;
            if (from.line <= line && line <= to.line && from != to) {
                QTextLayout::FormatRange range;
                range.start = line == from.line ? from.column : 0;
                const int end = line == to.line ? to.column : static_cast<int>(lines_.Line(line).size());
                // A selected line break shows as a space selected after the
                // line, as a plain text edit draws it.
                range.length = end - range.start + (line != to.line ? 1 : 0);
                range.format.setBackground(pal.highlight());
                range.format.setForeground(pal.highlightedText());
                selections.push_back(range);
            }
            layout.draw(&painter, QPointF(kMargin, y), selections);
            if (line == position_.line && caretShown_ && hasFocus())
                layout.drawCursor(&painter, QPointF(kMargin, y), position_.column, 1);
        }
        y += height;
    }
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layouts_.clear();
    UpdateScrollRange();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layouts_.clear();
        UpdateScrollRange();
    }
}

void TMemo::scrollContentsBy(int, int) {
    topRow_ = 0;
    viewport()->update();
}

// The bar counts lines: its largest value shows the last lines filling the box.
void TMemo::UpdateScrollRange() {
    const qreal room = viewport()->height();
    int fitting = 0;
    qreal used = 0;
    for (int line = lines_.Count() - 1; line >= 0; --line) {
        used += LineHeight(line) + (line == 0 ? kMargin : 0);
        if (used > room) break;
        ++fitting;
    }
    fitting = std::max(1, fitting);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, lines_.Count() - fitting);
    bar->setPageStep(fitting);
}

void TMemo::EnsureCursorVisible() {
    QScrollBar* bar = verticalScrollBar();
    const int line = position_.line;
    const QTextLayout& layout = Layout(line);
    const QTextLine row = layout.lineForTextPosition(position_.column);
    const int rowIndex = row.isValid() ? row.lineNumber() : 0;
    const qreal rowBottom = row.isValid() ? row.y() + row.height() : LineHeight(line);
    const qreal room = viewport()->height();
    // A line taller than the box shows from the row that brings the cursor's in.
    auto showRowOfTallLine = [&] {
        // Laid out again: the lines measured since may have emptied the cache.
        const QTextLayout& tall = Layout(line);
        int from = 0;
        while (from < rowIndex && rowBottom - tall.lineAt(from).y() + (line == 0 ? kMargin : 0) > room) ++from;
        topRow_ = from;
        viewport()->update();
    };
    if (line < FirstShown() || (line == FirstShown() && rowIndex < topRow_)) {
        bar->setValue(line);
        topRow_ = 0;
        if (TopOf(line) + rowBottom > room) showRowOfTallLine();
        return;
    }
    // Far below the first line shown, the cursor is out of sight without
    // walking the lines between.
    if (line - FirstShown() <= bar->pageStep() + 1 && TopOf(line) + rowBottom <= room) return;
    // The first line from which the cursor's row still fits; walked back from
    // the cursor, so a jump to the end of a long list reads a screenful only.
    qreal used = rowBottom + (line == 0 ? kMargin : 0);
    int top = line;
    while (top > 0 && used + LineHeight(top - 1) + (top - 1 == 0 ? kMargin : 0) <= room) {
        --top;
        used += LineHeight(top) + (top == 0 ? kMargin : 0);
    }
    bar->setValue(top);
    topRow_ = 0;
    if (used > room) showRowOfTallLine();
}

QRectF TMemo::RectAt(TTextPos at) const {
    if (at.line < FirstShown()) return {};
    const qreal top = TopOf(at.line);  // first: it lays out other lines
    const QTextLayout& layout = Layout(at.line);
    const QTextLine row = layout.lineForTextPosition(at.column);
    if (!row.isValid()) return {};
    const qreal y = top + row.y();
    return QRectF(kMargin + row.cursorToX(at.column), y, 1, row.height());
}

TTextPos TMemo::PlaceAt(QPoint point) const { return At(viewport()->mapFrom(this, point), true); }

QRect TMemo::CharacterRect(TTextPos at) const {
    at = lines_.Clamp(at);
    // Far from the first line shown, a place is out of sight: no rectangle.
    if (at.line < FirstShown() || at.line - FirstShown() > verticalScrollBar()->pageStep() + 1) return {};
    QRectF rect = RectAt(at);
    const QString& line = lines_.Line(at.line);
    if (at.column < line.size()) rect.setWidth(QFontMetricsF(font()).horizontalAdvance(line.at(at.column)));
    return rect.toAlignedRect().translated(viewport()->pos());
}

TTextPos TMemo::At(QPointF point, bool onCharacter) const {
    qreal y = TopOf(FirstShown());
    int line = FirstShown();
    if (point.y() < y) return {line, 0};
    for (; line < lines_.Count(); ++line) {
        const qreal height = LineHeight(line);
        if (point.y() < y + height) break;
        y += height;
    }
    if (line >= lines_.Count()) return lines_.End();
    const QTextLayout& layout = Layout(line);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine row = layout.lineAt(i);
        if (point.y() < y + row.y() + row.height() || i == layout.lineCount() - 1)
            return {line, row.xToCursor(point.x() - kMargin, onCharacter ? QTextLine::CursorOnCharacter
                                                                         : QTextLine::CursorBetweenCharacters)};
    }
    return {line, 0};
}

// ---- Caret

void TMemo::RestartBlink() {
    if (!hasFocus()) return;
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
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
        if (dragAt_.y() < 0) bar->setValue(bar->value() - 1);
        if (dragAt_.y() > viewport()->height()) bar->setValue(bar->value() + 1);
        PlaceCursor(anchor_, At(dragAt_));
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// ---- Keys

TTextPos TMemo::Moved(TTextPos from, TMove move) {
    const QString& text = lines_.Line(from.line);
    const QTextLayout& layout = Layout(from.line);
    const QTextLine row = layout.lineForTextPosition(from.column);
    auto rowMove = [&](int rows) {
        // Up or down by rows of the laid-out lines, keeping the column's x.
        if (desiredX_ < 0 && row.isValid()) desiredX_ = row.cursorToX(from.column);
        TTextPos at = from;
        int rowIndex = row.isValid() ? row.lineNumber() : 0;
        for (int step = 0; step < std::abs(rows); ++step) {
            if (rows > 0) {
                if (rowIndex + 1 < Layout(at.line).lineCount()) {
                    ++rowIndex;
                } else if (at.line + 1 < lines_.Count()) {
                    ++at.line;
                    rowIndex = 0;
                } else {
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
    const int pageRows = std::max(1, static_cast<int>(viewport()->height() / QFontMetricsF(font()).lineSpacing()) - 1);
    switch (move) {
        case TMove::kNextChar:
            if (from.column < text.size()) return {from.line, layout.nextCursorPosition(from.column)};
            return from.line + 1 < lines_.Count() ? TTextPos{from.line + 1, 0} : from;
        case TMove::kPreviousChar:
            if (from.column > 0) return {from.line, layout.previousCursorPosition(from.column)};
            return from.line > 0 ? TTextPos{from.line - 1, static_cast<int>(lines_.Line(from.line - 1).size())} : from;
        case TMove::kNextWord:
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

struct TMoveKey {
    QKeySequence::StandardKey move, select;
    int kind;
};

}  // namespace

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
        TTextPos to = Moved(position_, move);
        // Without Shift, a move sideways from a selection goes to its edge.
        if (!select && HasSelection() && move == TMove::kNextChar) to = std::max(anchor_, position_);
        if (!select && HasSelection() && move == TMove::kPreviousChar) to = std::min(anchor_, position_);
        lines_.CloseTyping();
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

bool TMemo::EditByKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) return undo(), true;
    if (event->matches(QKeySequence::Redo)) return redo(), true;
    if (event->matches(QKeySequence::Cut)) return cut(), true;
    if (event->matches(QKeySequence::Paste)) return paste(), true;
    if (readOnly_) return false;
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        DeleteTo(Moved(position_, TMove::kPreviousWord));
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfWord)) {
        DeleteTo(Moved(position_, TMove::kNextWord));
        return true;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    // A run of Backspaces or Deletes undoes as one step; a selection deleted
    // as a step of its own.
    const TTextLines::TEdit erasing = HasSelection() ? TTextLines::TEdit::kOther : TTextLines::TEdit::kErasing;
    if (mods == Qt::NoModifier && key == Qt::Key_Backspace) {
        // One code point back, as a text box takes it: the last accent or
        // jamo typed, not the whole letter it joined (Delete takes that).
        const QString& text = lines_.Line(position_.line);
        int column = position_.column;
        if (column == 0) {
            DeleteTo(Moved(position_, TMove::kPreviousChar), erasing);
        } else {
            --column;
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
    return !readOnly_ && IsTyped(event);
}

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
    event->ignore();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_ || (event->commitString().isEmpty() && event->replacementLength() == 0)) return event->ignore();
    // An input method that reads the line around the cursor (ImSurroundingText)
    // may replace some of it, placed from the cursor, by what it commits: a
    // Vietnamese one turns a typed "a" into "â" so. A selection goes first.
    if (event->replacementStart() != 0 || event->replacementLength() != 0) {
        if (HasSelection()) Insert(QString(), TTextLines::TEdit::kTyping);
        const int length = static_cast<int>(lines_.Line(position_.line).size());
        const int from = std::clamp(position_.column + event->replacementStart(), 0, length);
        anchor_ = {position_.line, from};
        position_ = {position_.line, std::clamp(from + event->replacementLength(), from, length)};
    }
    Insert(WithLineBreaks(event->commitString()), TTextLines::TEdit::kTyping);
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return !readOnly_;
        case Qt::ImCursorRectangle: return CursorRect().toAlignedRect().translated(viewport()->pos());
        case Qt::ImCursorPosition: return position_.column;
        case Qt::ImAnchorPosition: return anchor_.line == position_.line ? anchor_.column : position_.column;
        case Qt::ImSurroundingText: return lines_.Line(position_.line);
        case Qt::ImCurrentSelection: return anchor_.line == position_.line ? SelectedText() : QString();
        default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Mouse

void TMemo::mousePressEvent(QMouseEvent* event) {
    const TTextPos at = At(event->position());
    lines_.CloseTyping();
    if (event->button() == Qt::LeftButton) {
        if (tripleClick_.isActive() &&
            (event->position().toPoint() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            tripleClick_.stop();
            const TTextPos end = at.line + 1 < lines_.Count() ? TTextPos{at.line + 1, 0} : lines_.End();
            PlaceCursor({at.line, 0}, end);
            OfferSelection();
            return;
        }
        PlaceCursor(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
        dragging_ = true;
        dragAt_ = event->position();
    } else if (event->button() == Qt::MiddleButton && !readOnly_ && QApplication::clipboard()->supportsSelection()) {
        const QString text = QApplication::clipboard()->text(QClipboard::Selection);
        PlaceCursor(at, at);
        if (!text.isEmpty()) Insert(WithLineBreaks(text));
    }
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    dragAt_ = event->position();
    const bool outside = dragAt_.y() < 0 || dragAt_.y() > viewport()->height();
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
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    const TTextPos at = At(event->position());
    const QTextLayout& layout = Layout(at.line);
    const int length = static_cast<int>(lines_.Line(at.line).size());
    // The word under the pointer: from the word start at or before it to the
    // next word end, walked by the letters as drawn, so that a letter of two
    // units (an emoji) or with accents stays whole.
    int start = at.column;
    if (start > 0 && !layout.isValidCursorPosition(start)) start = layout.previousCursorPosition(start);
    int end = start;
    if (length > 0) {
        const QString& text = lines_.Line(at.line);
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
    PlaceCursor({at.line, start}, {at.line, end});
    OfferSelection();
    doubleClickAt_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateStandardContextMenu();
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
    add(tr("Select All"), QKeySequence::SelectAll, lines_.End() != TTextPos{}, &TMemo::selectAll);
    return menu;
}

void TMemo::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
    // Ctrl+wheel scrolls as the wheel alone does (the bar would page).
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->phase(), event->inverted(), event->source());
    QAbstractScrollArea::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}
