#pragma once

#include <QCursor>
#include <QObject>
#include <QPoint>

class TPictureArea;

// Dragging the picture with the left button scrolls it, as image viewers
// do: the picture follows the pointer, and the pointer is a grabbing hand
// until the button is let go. It starts only once the pointer has moved
// the platform's drag distance, and only while the picture scrolls: a
// click that does not move reaches the picture as it always has.
//
// Not copyable (a QObject).
class TPanByDrag final : public QObject {
    Q_OBJECT

public:
    // Watches the mouse on area's view.
    // REQUIRES: area outlives this.
    explicit TPanByDrag(TPictureArea* area);

    bool Panning() const { return panning_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Stop();

    TPictureArea* area_;
    QObject* view_;       // whose mouse events this watches
    bool pressed_ = false;
    bool panning_ = false;
    bool hadCursor_ = false;  // the view had a cursor of its own: put back when the drag ends
    QCursor cursorBefore_;
    QPoint last_;             // the pointer's last place, on the screen
};
