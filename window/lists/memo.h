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
// - A copy of many lines (Ctrl+A, Ctrl+C in a find list of a million) is
//   plain text only, taken in one sweep over the text: the rich forms a
//   plain text edit offers as well take seconds to make for every hundred
//   thousand lines, on the window's thread, whenever any program asks for
//   the clipboard or the selection (which Ctrl+A alone sets on X11).
class TMemo final : public QPlainTextEdit {
    Q_OBJECT

public:
    // The box starts holding text, its header.
    explicit TMemo(const QString& text, QWidget* parent = nullptr);

    // Copies and selections of more characters than this are plain text only.
    static constexpr int kRichCopyUpTo = 100'000;

    // Holds only the header again, as at start, in one step of the box's own
    // undo: Ctrl+Z in the box brings back every line it replaced. Nothing
    // (no undo step) when the box already holds only the header.
    void StartAfresh();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QString header_;
};
