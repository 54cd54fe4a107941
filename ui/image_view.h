#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

#include "core/pixel_surface.h"
#include "core/position_list.h"

// Shows a picture unscaled from its top-left corner, sized to the picture.
// It owns the picture; every fill repaints just the rectangle it changed,
// straight from the surface's own pixels (the QImage wraps them, no copy).
//
// Over the picture it can outline squares: a frame one pixel wide just
// outside each 10 x 10 square, drawn on screen only, never into the picture.
// Hovering shows the position and colour of the pixel under the pointer.
class TImageView final : public QWidget {
public:
    explicit TImageView(TPixelSurface picture, QWidget* parent = nullptr);

    // Paint through this as much as you like; the view repaints what changes.
    // To show another picture, use SetPicture: the view wraps this surface's
    // own buffer, so assigning another surface to it is not supported.
    TPixelSurface& Picture() { return picture_; }
    const TPixelSurface& Picture() const { return picture_; }

    // Shows picture in place of the current one, whole; outlines go with it.
    void SetPicture(TPixelSurface picture);

    // Outlines the squares with these top-left corners, in place of those
    // outlined before; corners outside the picture are left out.
    void SetOutlines(std::vector<TCorner> corners);
    const std::vector<TCorner>& Outlines() const { return outlines_; }

    // "x,y #RRGGBB" for the pixel at (x, y).
    // REQUIRES: (x, y) lies in the picture.
    QString DescribePixel(int x, int y) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Wrap();  // makes image_ show picture_ and follow its changes
    void RepaintOutlines();

    TPixelSurface picture_;
    QImage image_;  // a view of picture_'s buffer
    std::vector<TCorner> outlines_;
};
