#include "ui/image_view.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <bit>
#include <functional>

// The surface stores R, G, B, 0xFF bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

// Shows on black and on white alike.
const QColor kOutlineColour(255, 0, 0);

// The pixels of a square's frame: one ring just outside its 10 x 10 pixels.
QRect FrameAround(const TCorner& corner) { return QRect(corner.x - 1, corner.y - 1, 12, 12); }

}  // namespace

TImageView::TImageView(TPixelSurface picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no background fill first
    setAccessibleDescription(tr("Hover over a pixel to see its position and colour"));
    Wrap();
}

void TImageView::SetPicture(TPixelSurface picture) {
    picture_.SetChangeNotice(std::function<void(const TRect&)>());
    outlines_.clear();
    picture_ = std::move(picture);
    Wrap();
    update();
}

void TImageView::Wrap() {
    image_ = QImage(reinterpret_cast<const uchar*>(picture_.Words()), picture_.Width(), picture_.Height(),
                    picture_.StrideBytes(), QImage::Format_RGBX8888);
    setFixedSize(picture_.Width(), picture_.Height());
    picture_.SetChangeNotice([this](const TRect& changed) {
        if (!changed.Empty())
            update(QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top));
    });
}

void TImageView::SetOutlines(std::vector<TCorner> corners) {
    std::erase_if(corners, [this](const TCorner& c) {
        return c.x < 0 || c.y < 0 || c.x >= picture_.Width() || c.y >= picture_.Height();
    });
    if (corners == outlines_) return;
    RepaintOutlines();  // where the old frames were
    outlines_ = std::move(corners);
    RepaintOutlines();
}

void TImageView::RepaintOutlines() {
    // A region of thousands of rectangles costs more to build than a repaint
    // of the rectangle around them all.
    constexpr std::size_t kFramesOneByOne = 64;
    if (outlines_.size() > kFramesOneByOne) {
        QRect around;
        for (const TCorner& c : outlines_) around |= FrameAround(c);
        update(around);
        return;
    }
    for (const TCorner& c : outlines_) update(FrameAround(c));
}

QString TImageView::DescribePixel(int x, int y) const {
    const ColourValue colour = picture_.Pixel(x, y);
    const QColor rgb(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                     static_cast<int>(colour >> 16 & 0xFF));
    return QString("%1,%2 %3").arg(x).arg(y).arg(rgb.name(QColor::HexRgb).toUpper());
}

bool TImageView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (!rect().contains(help->pos())) return false;
    const QString text = DescribePixel(help->pos().x(), help->pos().y());
    setAccessibleDescription(text);  // what a screen reader says of the picture now
    // Shown while the pointer stays on this pixel; the next pixel asks anew.
    QToolTip::showText(help->globalPos(), text, this, QRect(help->pos(), QSize(1, 1)));
    return true;
}

void TImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
    if (outlines_.empty()) return;
    painter.setPen(QPen(kOutlineColour, 0));  // cosmetic: one pixel wide
    painter.setBrush(Qt::NoBrush);
    for (const TCorner& c : outlines_) {
        const QRect frame = FrameAround(c);
        // A 1-pixel pen outlines a rectangle's pixels from left to right inclusive.
        if (frame.intersects(event->rect())) painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
}
