#include "ui/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <bit>

// The surface stores R, G, B, 0xFF bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

TImageView::TImageView(TPixelSurface picture, QWidget* parent)
    : QWidget(parent),
      picture_(std::move(picture)),
      image_(reinterpret_cast<const uchar*>(picture_.Words()), picture_.Width(), picture_.Height(),
             picture_.StrideBytes(), QImage::Format_RGBX8888) {
    setFixedSize(picture_.Width(), picture_.Height());
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no background fill first
    picture_.SetChangeNotice([this](const TRect& changed) {
        if (!changed.Empty())
            update(QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top));
    });
}

void TImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}
