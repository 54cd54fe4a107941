#pragma once

#include <QObject>
#include <QString>
#include <Qt>

class QLabel;
class QTimer;
class QWidget;
class TPictureArea;

// A short note shown for a moment in a corner of the picture's room, as
// image viewers say "last picture" or the zoom level without a dialog to
// close. A corner, not the middle: the middle is where the user looks and
// points (a Ctrl+wheel zoom keeps the mark under the pointer there). The
// bottom corners, inside the scroll bars: the lists cover the top. Hidden
// until Show.
//
// Not copyable (a QObject).
class TPassingNote final : public QObject {
    Q_OBJECT

public:
    static constexpr int kShowsForMs = 2000;
    // Between the note and the edges of the room.
    static constexpr int kMargin = 8;

    // The note stands in host, in corner of area's room (Qt::BottomLeftCorner
    // or Qt::BottomRightCorner), its text scale times host's size.
    // REQUIRES: area's view is in host; area and host outlive this.
    TPassingNote(TPictureArea* area, QWidget* host, Qt::Corner corner, double scale = 1);

    // Shows text for forMs, in place of any note showing.
    void Show(const QString& text, int forMs = kShowsForMs);

    QLabel* Label() const { return label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // host's resizes

private:
    void Place();  // in its corner of the room as it is now


    TPictureArea* area_;
    Qt::Corner corner_;
    QLabel* label_;
    QTimer* hide_;
};
