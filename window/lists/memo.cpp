#include "window/lists/memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

bool HasText(const QMimeData* source) { return source && source->hasText() && !source->text().isEmpty(); }

}  // namespace

TMemo::TMemo(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent), header_(text) {
    setWordWrapMode(QTextOption::WrapAnywhere);
    setTabChangesFocus(true);
}

void TMemo::StartAfresh() {
    QTextDocument* document = this->document();
    if (document->blockCount() == 1 && document->firstBlock().text() == header_) return;
    // Through a cursor, not setPlainText, which would empty the undo stack.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(header_);
    cursor.endEditBlock();
    moveCursor(QTextCursor::End);
}

QMimeData* TMemo::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart(), length = cursor.selectionEnd() - start;
    if (length <= kRichCopyUpTo) return QPlainTextEdit::createMimeDataFromSelection();
    // The document's plain text maps its positions one to one, with line
    // breaks and spaces where a copy's plain text has them: the same text, in
    // one pass over the document rather than a copy of it.
    auto* data = new QMimeData;
    data->setText(document()->toPlainText().mid(start, length));
    return data;
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    return HasText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (!HasText(source)) return;
    QString text = source->text();
    if (!text.contains(QChar::LineSeparator)) return QPlainTextEdit::insertFromMimeData(source);
    QMimeData lines;
    lines.setText(text.replace(QChar::LineSeparator, QChar('\n')));
    QPlainTextEdit::insertFromMimeData(&lines);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!newLine || !(event->modifiers() & Qt::ShiftModifier)) return QPlainTextEdit::keyPressEvent(event);
    // Without Shift the text control starts a new paragraph instead of a line.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
}

void TMemo::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QPlainTextEdit::wheelEvent(event);
    // Read-only (while long work runs), the text edit would zoom its font on
    // Ctrl+wheel and change the list's layout for good: it scrolls instead.
    QWheelEvent plain(event->position(), event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->phase(), event->inverted(), event->source());
    QPlainTextEdit::wheelEvent(&plain);
    event->setAccepted(plain.isAccepted());
}
