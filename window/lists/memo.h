#pragma once

#include <QPlainTextEdit>

// The text box that holds a position list: a plain text edit made safe for
// what a user can do to it.
//
// - A paste or drop of a source without text does nothing (Qt's own text
//   control dereferences the first of an empty list of formats otherwise:
//   a paste with nothing on the clipboard crashed the program).
// - Lines wrap anywhere instead of at word boundaries or anywhere, which lays
//   out a long unbroken line in linear time rather than quadratic; lines that
//   fit the box look the same either way.
// - A line separator (Shift+Return, or U+2028 in pasted text) becomes a line
//   break: every line the user sees is a paragraph of the document, which is
//   what the position list indexes.
// - Tab moves the focus on instead of typing a tab.
// - Ctrl+wheel scrolls, also while the box is read-only (where a plain text
//   edit would zoom its font).
class TMemo final : public QPlainTextEdit {
    Q_OBJECT

public:
    // The box starts holding text, its header.
    explicit TMemo(const QString& text, QWidget* parent = nullptr);

    // Holds only the header again, as at start, in one step of the box's own
    // undo: Ctrl+Z in the box brings back every line it replaced. Nothing
    // (no undo step) when the box already holds only the header.
    void StartAfresh();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QString header_;
};
