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

    TPixelSurface& Picture() { return picture_; }
    const TPixelSurface& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPixelSurface picture_;
    QImage image_;  // a view of picture_'s buffer
};
