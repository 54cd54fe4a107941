#include "window/lists/positions_at_cursor.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TCursorLines CursorLines(const QPlainTextEdit& edit) {
    const QTextCursor cursor = edit.textCursor();
    const QTextDocument* document = edit.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    if (cursor.hasSelection() && cursor.selectionEnd() == last.position() && last != first) last = last.previous();
    return {first.blockNumber(), std::max(first.blockNumber(), last.blockNumber())};
}

std::vector<TCorner> PositionsOnLines(const QPlainTextEdit& edit, int first, int last) {
    std::vector<TCorner> positions;
    QTextBlock block = edit.document()->findBlockByNumber(first);
    for (int line = first; line <= last && block.isValid(); ++line, block = block.next())
        if (const auto position = ParsePosition(block.text().toStdString())) positions.push_back(*position);
    return positions;
}

std::vector<TCorner> PositionsAtCursor(const QPlainTextEdit& edit) {
    const TCursorLines lines = CursorLines(edit);
    return PositionsOnLines(edit, lines.first, lines.last);
}
