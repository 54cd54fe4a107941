#pragma once

#include <QObject>
#include <QTimer>

class TMemo;
class TImageView;

// Outlines on the picture the squares written on a list's cursor lines, as
// the cursor moves. A cursor on a few lines is outlined at once. A selection
// of many lines (Ctrl+A in a find list of a million) is read a slice of
// lines at a time once the event loop is back, each slice's squares outlined
// as it is read, so that the selection, and the key after it, act at once
// and the window keeps drawing; the view draws only the outlines that fall
// in the part it paints. A move of the cursor, an edit or a change of focus
// starts over.
//
// Not copyable (a QObject).
class TSelectionOutlines final : public QObject {
    Q_OBJECT

public:
    // Lines outlined at once; more go in slices.
    static constexpr int kAtOnce = 2000;
    // About this long per slice: the window draws and reads keys between them.
    static constexpr int kSliceMs = 10;

    // REQUIRES: view outlives this.
    explicit TSelectionOutlines(TImageView* view, QObject* parent = nullptr);

    // Outlines the squares on edit's cursor lines in place of those outlined
    // before; none for no edit.
    // REQUIRES: edit, if any, outlives the outlining (Follow(nullptr) stops it).
    void Follow(const TMemo* edit);

    // True while lines of a selection are still to be read.
    bool Reading() const { return slices_.isActive(); }

private:
    void ReadSlice();

    TImageView* view_;
    const TMemo* edit_ = nullptr;
    int next_ = 0;  // the next line to read
    int last_ = -1;
    QTimer slices_;
};
