#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

#include "core/picture/corner.h"

class QScrollArea;
class QWidget;
class TImageView;

// Where the picture stands in the window's client area: its top-left corner
// at a fixed place, with a margin on the right. While the picture at its zoom
// fits the room that leaves, it stands there itself; while it does not, a
// scroll area over that room holds it. Either way it stays below the
// window's other controls. Zooming keeps a chosen point of the picture where
// it is on screen, and a square outlined on it can be scrolled into view.
//
// Not copyable (a QObject).
class TPictureArea final : public QObject {
    Q_OBJECT

public:
    // REQUIRES: view is a child of host; host outlives this.
    TPictureArea(TImageView* view, QWidget* host);

    // Where the picture may stand in host: its top-left corner at its place,
    // up to the margins right and below.
    QRect Room() const;
    // The part of the room where the picture can be seen: the room less its
    // scroll bars while the picture scrolls.
    QRect SeenRoom() const;
    // How much of host the whole picture needs at its zoom, margins included.
    QSize Extent() const;
    // Puts the picture straight into host when it fits its room at its zoom,
    // or into a scroll area over the room when not. Host's later resizes
    // resize the scroll area with the room.
    void Arrange();
    // Zooms to zoom (see TImageView::SetZoom) and arranges the picture,
    // keeping the picture's point at anchor (a point of the view) where it
    // is in host; without one, the point in the middle of the room.
    void ZoomTo(double zoom, std::optional<QPoint> anchor = std::nullopt);
    // Zooms so that the whole picture fits its room and stands in the
    // middle of it, as image viewers open a large picture. Whenever it fits
    // its room from then on, at any zoom and as host resizes, it stands in
    // the middle, until PlaceAtCorner.
    void FitCentred();
    // The picture's top-left corner back at its place (for a new picture).
    void PlaceAtCorner();
    // Scrolls the square outlined at corner into view, if the picture
    // scrolls and it is out of view. Only when it differs from the square
    // scrolled to last: the user may scroll away from it afterwards. Does
    // nothing for a square that is not outlined.
    void ScrollToOutline(const TCorner& corner);

    TImageView* View() const { return view_; }
    // The scroll area that holds the picture, or nullptr while it fits.
    QScrollArea* Scroller() const { return scroller_; }

signals:
    // The picture's zoom changed by ZoomTo or FitCentred (not by a new
    // picture, which comes at 1:1).
    void zoomChanged(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // host's resizes

private:
    TImageView* view_;
    QWidget* host_;
    QScrollArea* scroller_ = nullptr;  // a child of host_ while there is one
    TCorner scrolledTo_;               // the square last scrolled into view
    bool centred_ = false;             // in the middle of the room, not at its corner
};
