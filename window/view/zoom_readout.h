#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLabel;
class QWidget;
class TPassingNote;
class TPictureArea;

// Tells the picture's zoom level as image viewers do: when it changes, the
// level ("25%") shows for a moment as a passing note in the bottom right
// corner of the picture's room (the walk's notes take the left one),
// and the picture's context menu names the current level in its last,
// inert, entry. Nothing shows until the zoom first changes.
//
// Not copyable (a QObject).
class TZoomReadout final : public QObject {
    Q_OBJECT

public:
    static constexpr int kShowsForMs = 1200;

    // Follows area's zoom; the readout stands in host.
    // REQUIRES: area's view is in host; area and host outlive this.
    TZoomReadout(TPictureArea* area, QWidget* host);

    // "25%", "150%", "1.6%": zoom as a level, to a tenth of a percent.
    static QString LevelText(double zoom);

    // The readout over the picture, hidden but for a moment after a change.
    QLabel* Readout() const;
    // The context menu's entry that names the level.
    QAction* LevelAction() const { return level_; }

private:
    void Show(double zoom);

    TPassingNote* note_;
    QAction* level_;
};
