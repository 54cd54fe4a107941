/*
 * Turns a text box's cursor or selection into the positions written there: CursorLines finds the
 * range of lines, and PositionsOnLines parses each of them.
 */
#include "window/lists/positions_at_cursor.h"

#include <algorithm>

#include "window/lists/memo.h"

TCursorLines CursorLines(const TMemo& edit) {
    const TTextPos from = std::min(edit.Anchor(), edit.Position()), to = std::max(edit.Anchor(), edit.Position());
    const int last = to.column == 0 && to.line > from.line ? to.line - 1 : to.line;
    return {from.line, last};
}

std::vector<TCorner> PositionsOnLines(const TMemo& edit, int first, int last) {
    std::vector<TCorner> positions;
    const TTextLines& lines = edit.Lines();
    last = std::min(last, lines.Count() - 1);
    for (int line = first; line <= last; ++line)
        if (const auto position = ParsePosition(lines.Line(line).toStdString())) positions.push_back(*position);
    return positions;
}

std::vector<TCorner> PositionsAtCursor(const TMemo& edit) {
    const TCursorLines lines = CursorLines(edit);
    return PositionsOnLines(edit, lines.first, lines.last);
}
