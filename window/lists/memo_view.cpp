// TMemo's layout, drawing and scrolling: only the lines in view are laid
// out, and the scroll bar counts lines.
#include "window/lists/memo.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "window/lists/memo_parts.h"

using namespace memo_detail;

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
