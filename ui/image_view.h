#pragma once

#include <QImage>
#include <QWidget>

#include "core/pixel_surface.h"

// Shows a picture unscaled from its top-left corner, sized to the picture.
// It owns the picture; every fill repaints just the rectangle it changed,
// straight from the surface's own pixels (the QImage wraps them, no copy).
class TImageView final : public QWidget {
public:
    explicit TImageView(TPixelSurface picture, QWidget* parent = nullptr);

    // Paint through this as much as you like; the view repaints what changes.
    // The view shows this one surface's buffer: assigning another surface to
    // it is not supported.
    TPixelSurface& Picture() { return picture_; }
    const TPixelSurface& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPixelSurface picture_;
    QImage image_;  // a view of picture_'s buffer
};
