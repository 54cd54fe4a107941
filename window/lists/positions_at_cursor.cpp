#include "window/lists/positions_at_cursor.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

std::vector<TCorner> PositionsAtCursor(const QPlainTextEdit& edit) {
    const QTextCursor cursor = edit.textCursor();
    const QTextDocument* document = edit.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    if (cursor.hasSelection() && cursor.selectionEnd() == last.position() && last != first) last = last.previous();

    std::vector<TCorner> positions;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const auto position = ParsePosition(block.text().toStdString())) positions.push_back(*position);
        if (block == last) break;
    }
    return positions;
}
