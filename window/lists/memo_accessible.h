#pragma once

#include <QAccessibleWidget>

class TMemo;

// What a screen reader sees of a list's text box: an editable multi-line
// text, its cursor and selection, as a plain text edit offers them. Offsets
// count characters through the whole text, a line break as one.
//
// Made only while assistive technology is in use; the box's changes reach
// it as accessibility events (see InstallMemoAccessibility).
class TMemoAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TMemoAccessible(TMemo* memo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TMemo* Memo() const;
};

// Lets Qt make a TMemoAccessible for every TMemo, and has memo tell
// assistive technology of its changes of text and cursor. The window calls
// it for each list it makes; the box itself knows nothing of it.
void InstallMemoAccessibility(TMemo* memo);
