#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "core/picture/pixel_surface.h"
#include "core/lists/position_list.h"
#include "core/picture/reduced_copies.h"

// Shows a picture from its top-left corner at a zoom, sized to the zoomed
// picture. It owns the picture; every fill repaints just the rectangle it
// changed, mapped to the zoom, straight from the surface's own pixels (the
// QImage wraps them, no copy).
//
// At 1:1 the picture's pixels are the screen's. Zoomed in, each pixel is a
// sharp block. Zoomed out, each screen pixel shows the darkest colour of the
// picture pixels under it, from reduced copies that the fills keep current,
// so that a lone black square never vanishes however far out. Only the part
// that a paint exposes is drawn.
//
// Over the picture it can outline squares: at 1:1 a frame one pixel wide
// just outside each 10 x 10 square; zoomed in, a frame one picture pixel
// wide; zoomed out, a ring of at least 5 x 5 screen pixels around the
// square's place. Drawn on screen only, never into the picture. Hovering
// shows the position and colour of the picture's pixel under the pointer.
class TImageView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMinZoom = 1.0 / 64;
    static constexpr double kMaxZoom = 32;

    explicit TImageView(TPixelSurface picture, QWidget* parent = nullptr);

    // Paint through this as much as you like; the view repaints what changes.
    // To show another picture, use SetPicture: the view wraps this surface's
    // own buffer, so assigning another surface to it is not supported.
    TPixelSurface& Picture() { return picture_; }
    const TPixelSurface& Picture() const { return picture_; }

    // Shows picture in place of the current one, whole, at 1:1; outlines go
    // with it. The reduced copies are built here.
    void SetPicture(TPixelSurface picture);
    // As above, with its reduced copies built already (off this thread).
    // REQUIRES: reduced was built from picture.
    void SetPicture(TPixelSurface picture, TReducedCopies reduced);
    // Shows picture's pixels in place of the current ones, where they stand:
    // the zoom and the outlines stay, as for a change painted in place.
    // REQUIRES: picture has the current picture's size; reduced was built from it.
    void ReplacePixels(TPixelSurface picture, TReducedCopies reduced);

    // Screen pixels per picture pixel, clamped to kMinZoom ... kMaxZoom and
    // to what a widget's size can hold. The view resizes to the zoomed picture.
    void SetZoom(double zoom);
    double Zoom() const { return zoom_; }

    // The picture pixel shown at point of the view (clamped to the picture).
    QPoint PictureAt(QPoint point) const;
    // Where in the view the mark of the square at corner stands.
    QRect MarkRect(const TCorner& corner) const;

    // Outlines the squares with these top-left corners, in place of those
    // outlined before; corners outside the picture are left out. However
    // many there are, a paint draws only those in the part it paints.
    void SetOutlines(std::vector<TCorner> corners);
    // Outlines these as well, after those outlined already.
    void AddOutlines(std::vector<TCorner> corners);
    const std::vector<TCorner>& Outlines() const { return outlines_; }

    // "x,y #RRGGBB" for the pixel at (x, y).
    // REQUIRES: (x, y) lies in the picture.
    QString DescribePixel(int x, int y) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Wrap();  // makes image_ and levels_ show picture_ and follow its changes
    void Resize();
    void RepaintOutlines();
    void DropOutsideCorners(std::vector<TCorner>& corners) const;
    void IndexOutlines(std::size_t from);  // puts outlines_[from ...] in their cells
    void Repaint(const QRect& rect);  // coalesced into one update per turn of the event loop
    int Edge(double v) const;         // the first screen pixel at or after picture coordinate v
    QRect ToView(const TRect& changed) const;
    void DrawScaled(QPainter& painter, const QRect& exposed, const QImage& image, double scale) const;
    void DrawMark(QPainter& painter, const TCorner& corner) const;

    TPixelSurface picture_;
    TReducedCopies reduced_;
    QImage image_;                // a view of picture_'s buffer
    std::vector<QImage> levels_;  // views of reduced_'s levels, 1 ... from index 0
    double zoom_ = 1;
    std::vector<TCorner> outlines_;
    // The outlines by where their corners lie: a cell of kCellSide x
    // kCellSide picture pixels holds the indices of its outlines, so that a
    // paint visits only the cells it exposes.
    static constexpr int kCellSide = 128;
    int cellColumns_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;
    QRect pendingRepaint_;
    bool repaintPosted_ = false;
};
