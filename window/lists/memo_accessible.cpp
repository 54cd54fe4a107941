/*
 * Translates between the box's places (a line and a column) and the flat character offsets that
 * assistive technology uses, in both directions. The accessible object keeps no text or cursor of
 * its own: each query reads the TMemo and its lines afresh, and each change of cursor or selection
 * goes through SetCursor. News flows the other way through two signal connections, made once per
 * box, while the factory that makes the accessible objects is registered once for the program.
 */
#include "window/lists/memo_accessible.h"

#include <QAccessible>
#include <algorithm>
#include <limits>

#include "window/lists/memo.h"

namespace {

// Each line before the place counts its length and one for its break: with lines "ab" and "c", {1,
// 1} is 1 + 3 = 4. The sum is kept in qsizetype and capped, so a huge text cannot wrap round to a
// negative offset.
int OffsetOf(const TTextLines& lines, TTextPos at) {
    qsizetype offset = at.column;
    for (int line = 0; line < at.line; ++line) offset += lines.Line(line).size() + 1;
    return static_cast<int>(std::min<qsizetype>(offset, std::numeric_limits<int>::max()));
}

// The inverse of OffsetOf. With lines "ab" and "c", offset 2 stays at the end of the first line
// and 3 becomes {1, 0}. An offset past the end is left over on the last line, where Clamp brings
// it back into the text.
TTextPos PosOf(const TTextLines& lines, int offset) {
    offset = std::max(offset, 0);
    int line = 0;
    while (line + 1 < lines.Count() && offset > lines.Line(line).size()) offset -= static_cast<int>(lines.Line(line++).size()) + 1;
    return lines.Clamp({line, offset});
}

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // Returning null leaves the object to Qt's other factories.
    if (className != QLatin1String("TMemo") || !object || !object->isWidgetType()) return nullptr;
    return new TMemoAccessible(static_cast<TMemo*>(object));
}

}  // namespace

TMemoAccessible::TMemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemo* TMemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

void* TMemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The text interface is a second base class, at its own address within the object, so the cast
    // must come before the pointer turns into void*.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TMemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    state.readOnly = Memo()->isReadOnly();
    state.editable = !Memo()->isReadOnly();
    return state;
}

QString TMemoAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) return Memo()->toPlainText();
    return QAccessibleWidget::text(type);
}

void TMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Memo()->HasSelection()) return;
    // The cursor may stand before the anchor, after a selection made backwards; the offsets are
    // reported in text order.
    const TTextLines& lines = Memo()->Lines();
    *startOffset = OffsetOf(lines, std::min(Memo()->Anchor(), Memo()->Position()));
    *endOffset = OffsetOf(lines, std::max(Memo()->Anchor(), Memo()->Position()));
}

int TMemoAccessible::selectionCount() const { return Memo()->HasSelection() ? 1 : 0; }

// The box has one selection, so adding one replaces it.
void TMemoAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TMemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Memo()->SetCursor(Memo()->Position(), Memo()->Position());
}

void TMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    const TTextLines& lines = Memo()->Lines();
    Memo()->SetCursor(PosOf(lines, startOffset), PosOf(lines, endOffset));
}

int TMemoAccessible::cursorPosition() const { return OffsetOf(Memo()->Lines(), Memo()->Position()); }

void TMemoAccessible::setCursorPosition(int position) {
    const TTextPos at = PosOf(Memo()->Lines(), position);
    Memo()->SetCursor(at, at);
}

QString TMemoAccessible::text(int startOffset, int endOffset) const {
    const TTextLines& lines = Memo()->Lines();
    const TTextPos from = PosOf(lines, startOffset), to = PosOf(lines, endOffset);
    return from < to ? lines.Text(from, to) : QString();
}

int TMemoAccessible::characterCount() const { return OffsetOf(Memo()->Lines(), Memo()->Lines().End()); }

QRect TMemoAccessible::characterRect(int offset) const {
    const QRect inBox = Memo()->CharacterRect(PosOf(Memo()->Lines(), offset));
    return inBox.isNull() ? QRect() : inBox.translated(Memo()->mapToGlobal(QPoint(0, 0)));
}

int TMemoAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inBox = Memo()->mapFromGlobal(point);
    // PlaceAt would give the nearest place even for a point outside, so such points are refused
    // first.
    if (!Memo()->rect().contains(inBox)) return -1;
    return OffsetOf(Memo()->Lines(), Memo()->PlaceAt(inBox));
}

// SetCursor shows the place it moves to, which does the scrolling; the cursor moves too, and a
// selection is dropped.
void TMemoAccessible::scrollToSubstring(int startIndex, int) { setCursorPosition(startIndex); }

QString TMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

void InstallMemoAccessibility(TMemo* memo) {
    static const bool installed = (QAccessible::installFactory(MakeAccessible), true);
    (void)installed;
    QObject::connect(memo, &TMemo::cursorPositionChanged, memo, [memo] {
        // Finding an offset walks all lines above the cursor, work worth skipping when nobody
        // listens.
        if (!QAccessible::isActive()) return;
        QAccessibleTextCursorEvent event(memo, OffsetOf(memo->Lines(), memo->Position()));
        QAccessible::updateAccessibility(&event);
    });
    QObject::connect(memo, &TMemo::textChanged, memo, [memo] {
        if (!QAccessible::isActive()) return;
        // The event carries an empty value, which spares a copy of the whole text on every edit.
        QAccessibleValueChangeEvent event(memo, QVariant());
        QAccessible::updateAccessibility(&event);
    });
}
