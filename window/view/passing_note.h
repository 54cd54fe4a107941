#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTimer;
class QWidget;
class TPictureArea;

// A short note shown for a moment over the middle of the picture's room,
// as image viewers say "last picture" without a dialog to close. Hidden
// until Show.
//
// Not copyable (a QObject).
class TPassingNote final : public QObject {
    Q_OBJECT

public:
    static constexpr int kShowsForMs = 2000;

    // The note stands in host, over area's room.
    // REQUIRES: area's view is in host; area and host outlive this.
    TPassingNote(TPictureArea* area, QWidget* host);

    // Shows text for kShowsForMs, in place of any note showing.
    void Show(const QString& text);

    QLabel* Label() const { return label_; }

private:
    TPictureArea* area_;
    QLabel* label_;
    QTimer* hide_;
};
