#include "window/view/image_view.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "window/view/pixels_under.h"

// The surface stores R, G, B, 0xFF bytes per pixel only on little-endian machines.
static_assert(std::endian::native == std::endian::little);

namespace {

// Shows on black and on white alike.
const QColor kOutlineColour(255, 0, 0);

// The pixels of a square's frame at 1:1: one ring just outside its 10 x 10 pixels.
QRect FrameAround(const TCorner& corner) { return QRect(corner.x - 1, corner.y - 1, 12, 12); }

// Zoomed out, a square's mark is a ring at least this many screen pixels across.
constexpr int kMinMarkSide = 5;

QImage Wrapping(const std::uint32_t* words, int width, int height) {
    return QImage(reinterpret_cast<const uchar*>(words), width, height, width * 4, QImage::Format_RGBX8888);
}

}  // namespace

TImageView::TImageView(TPixelSurface picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no background fill first
    setAccessibleDescription(tr("Hover over a pixel to see its position and colour"));
    reduced_ = TReducedCopies(picture_.View());
    Wrap();
}

void TImageView::SetPicture(TPixelSurface picture) {
    TReducedCopies reduced(picture.View());
    SetPicture(std::move(picture), std::move(reduced));
}

void TImageView::SetPicture(TPixelSurface picture, TReducedCopies reduced) {
    picture_.SetChangeNotice(std::function<void(const TRect&)>());
    outlines_.clear();
    cells_.clear();
    picture_ = std::move(picture);
    reduced_ = std::move(reduced);
    zoom_ = 1;
    Wrap();
    update();
}

void TImageView::ReplacePixels(TPixelSurface picture, TReducedCopies reduced) {
    picture_.SetChangeNotice(std::function<void(const TRect&)>());
    picture_ = std::move(picture);
    reduced_ = std::move(reduced);
    Wrap();
    update();
}

void TImageView::Wrap() {
    image_ = Wrapping(picture_.Words(), picture_.Width(), picture_.Height());
    levels_.clear();
    for (int level = 1; level <= reduced_.Levels(); ++level)
        levels_.push_back(Wrapping(reduced_.Words(level), reduced_.Width(level), reduced_.Height(level)));
    Resize();
    picture_.SetChangeNotice([this](const TRect& changed) {
        if (changed.Empty()) return;
        reduced_.Update(picture_.View(), changed);
        Repaint(ToView(changed));
    });
}

void TImageView::Resize() {
    // A widget can be at most QWIDGETSIZE_MAX pixels across.
    auto side = [this](int pixels) {
        return pixels == 0 ? 0 : std::clamp(static_cast<int>(std::ceil(pixels * zoom_ - 1e-9)), 1, QWIDGETSIZE_MAX);
    };
    setFixedSize(side(picture_.Width()), side(picture_.Height()));
}

void TImageView::SetZoom(double zoom) {
    const int longest = std::max({picture_.Width(), picture_.Height(), 1});
    zoom = std::clamp(zoom, kMinZoom, std::min(kMaxZoom, static_cast<double>(QWIDGETSIZE_MAX) / longest));
    if (zoom == zoom_) return;
    zoom_ = zoom;
    Resize();
    update();
}

int TImageView::Edge(double v) const {
    // Scaled drawing shows at screen pixel p the picture pixel under p's centre.
    return static_cast<int>(std::ceil(v * zoom_ - 0.5));
}

QRect TImageView::ToView(const TRect& changed) const {
    if (zoom_ == 1) return QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    // Zoomed out, a change reaches as far as the reduced pixels that hold it: less than two screen pixels more.
    const int margin = zoom_ < 1 ? 2 : 1;
    return QRect(QPoint(Edge(changed.left) - margin, Edge(changed.top) - margin),
                 QPoint(Edge(changed.right) + margin, Edge(changed.bottom) + margin));
}

QPoint TImageView::PictureAt(QPoint point) const {
    // Zoomed in, the pixel drawn there; zoomed out, the first of those it covers.
    const double middle = zoom_ > 1 ? 0.5 : 0;
    const int x = static_cast<int>(std::floor((point.x() + middle) / zoom_));
    const int y = static_cast<int>(std::floor((point.y() + middle) / zoom_));
    return QPoint(std::clamp(x, 0, std::max(0, picture_.Width() - 1)), std::clamp(y, 0, std::max(0, picture_.Height() - 1)));
}

QRect TImageView::MarkRect(const TCorner& corner) const {
    if (zoom_ >= 1) {
        const QRect frame = FrameAround(corner);
        return QRect(QPoint(Edge(frame.left()), Edge(frame.top())), QPoint(Edge(frame.right() + 1) - 1, Edge(frame.bottom() + 1) - 1));
    }
    const int side = std::max(kMinMarkSide, static_cast<int>(std::lround(12 * zoom_)));
    const QPoint centre(static_cast<int>(std::floor((corner.x + 5) * zoom_)), static_cast<int>(std::floor((corner.y + 5) * zoom_)));
    return QRect(centre - QPoint(side / 2, side / 2), QSize(side, side));
}

void TImageView::DropOutsideCorners(std::vector<TCorner>& corners) const {
    std::erase_if(corners, [this](const TCorner& c) {
        return c.x < 0 || c.y < 0 || c.x >= picture_.Width() || c.y >= picture_.Height();
    });
}

void TImageView::SetOutlines(std::vector<TCorner> corners) {
    DropOutsideCorners(corners);
    if (corners == outlines_) return;
    RepaintOutlines();  // where the old frames were
    outlines_ = std::move(corners);
    cells_.clear();
    IndexOutlines(0);
    RepaintOutlines();
}

void TImageView::AddOutlines(std::vector<TCorner> corners) {
    DropOutsideCorners(corners);
    if (corners.empty()) return;
    const std::size_t from = outlines_.size();
    outlines_.insert(outlines_.end(), corners.begin(), corners.end());
    IndexOutlines(from);
    QRect around;
    for (const TCorner& c : corners) around |= MarkRect(c);
    update(around);
}

void TImageView::IndexOutlines(std::size_t from) {
    if (from >= outlines_.size()) return;
    if (cells_.empty()) {
        cellColumns_ = (picture_.Width() + kCellSide - 1) / kCellSide;
        const int rows = (picture_.Height() + kCellSide - 1) / kCellSide;
        cells_.resize(static_cast<std::size_t>(cellColumns_) * static_cast<std::size_t>(rows));
    }
    for (std::size_t i = from; i < outlines_.size(); ++i) {
        const TCorner& c = outlines_[i];
        cells_[static_cast<std::size_t>(c.y / kCellSide) * static_cast<std::size_t>(cellColumns_) + static_cast<std::size_t>(c.x / kCellSide)]
            .push_back(static_cast<std::uint32_t>(i));
    }
}

void TImageView::RepaintOutlines() {
    // A region of thousands of rectangles costs more to build than a repaint
    // of the whole view, of which only the part on screen is painted.
    constexpr std::size_t kFramesOneByOne = 64;
    if (outlines_.size() > kFramesOneByOne) return update();
    for (const TCorner& c : outlines_) update(MarkRect(c));
}

void TImageView::Repaint(const QRect& rect) {
    // Thousands of fills in one go (squares placed by the thousand) would
    // otherwise build a region of thousands of rectangles.
    pendingRepaint_ |= rect;
    if (repaintPosted_) return;
    repaintPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPosted_ = false;
            update(pendingRepaint_);
            pendingRepaint_ = QRect();
        },
        Qt::QueuedConnection);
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
    if (!rect().contains(help->pos()) || picture_.Width() == 0 || picture_.Height() == 0) return false;
    const QPoint at = PictureAt(help->pos());
    const QString text = DescribePixel(at.x(), at.y());
    setAccessibleDescription(text);  // what a screen reader says of the picture now
    // Shown while the pointer stays on this pixel; the next pixel asks anew.
    QToolTip::showText(help->globalPos(), text, this, QRect(help->pos(), QSize(1, 1)));
    return true;
}

void TImageView::DrawScaled(QPainter& painter, const QRect& exposed, const QImage& image, double scale) const {
    // The image's pixels under the exposed screen pixels, and where they go.
    const QRect under = PicturePixelsUnder(exposed, scale, image.width(), image.height());
    if (under.isEmpty()) return;
    painter.drawImage(QRectF(under.left() * scale, under.top() * scale, under.width() * scale, under.height() * scale), image, under);
}

void TImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (zoom_ == 1) {
        painter.drawImage(exposed, image_, exposed);
    } else {
        // The last screen row and column may be only partly picture.
        const QRect inside(0, 0, static_cast<int>(picture_.Width() * zoom_), static_cast<int>(picture_.Height() * zoom_));
        if (!inside.contains(exposed)) painter.fillRect(exposed, Qt::white);
        if (zoom_ > 1) {
            DrawScaled(painter, exposed, image_, zoom_);  // no smoothing: sharp blocks
        } else {
            // The reduced copy with the largest pixels still no larger than a
            // screen pixel's share, enlarged by less than 2: each screen pixel
            // shows the darkest of a block that covers it.
            int level = 0;
            double scale = zoom_;
            while (scale < 1 - 1e-9 && level < static_cast<int>(levels_.size())) {
                ++level;
                scale *= 2;
            }
            DrawScaled(painter, exposed, level == 0 ? image_ : levels_[level - 1], scale);
        }
    }
    if (outlines_.empty()) return;
    painter.setPen(QPen(kOutlineColour, 0));  // cosmetic: one pixel wide
    painter.setBrush(Qt::NoBrush);
    // The cells whose outlines may reach into the exposed part: a mark
    // reaches at most 12 picture pixels past its corner, or, zoomed out, half
    // its least side on screen beyond its middle.
    const int reach = 12 + static_cast<int>(std::ceil(kMinMarkSide / zoom_));
    const int rows = static_cast<int>(cells_.size()) / std::max(1, cellColumns_);
    auto cell = [](double v, int count) { return std::clamp(static_cast<int>(std::floor(v / kCellSide)), 0, count - 1); };
    const int column0 = cell(exposed.left() / zoom_ - reach, cellColumns_), column1 = cell((exposed.right() + 1) / zoom_ + reach, cellColumns_);
    const int row0 = cell(exposed.top() / zoom_ - reach, rows), row1 = cell((exposed.bottom() + 1) / zoom_ + reach, rows);
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column)
            for (const std::uint32_t i : cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cellColumns_) + static_cast<std::size_t>(column)])
                if (MarkRect(outlines_[i]).intersects(exposed)) DrawMark(painter, outlines_[i]);
}

void TImageView::DrawMark(QPainter& painter, const TCorner& corner) const {
    const QRect outer = MarkRect(corner);
    if (zoom_ <= 1) {
        // A 1-pixel pen outlines a rectangle's pixels from left to right inclusive.
        painter.drawRect(outer.adjusted(0, 0, -1, -1));
        return;
    }
    // One picture pixel wide: the ring between the frame and the square.
    const QRect inner(QPoint(Edge(corner.x), Edge(corner.y)), QPoint(Edge(corner.x + 10) - 1, Edge(corner.y + 10) - 1));
    painter.fillRect(QRect(outer.topLeft(), QPoint(outer.right(), inner.top() - 1)), kOutlineColour);
    painter.fillRect(QRect(QPoint(outer.left(), inner.bottom() + 1), outer.bottomRight()), kOutlineColour);
    painter.fillRect(QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())), kOutlineColour);
    painter.fillRect(QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())), kOutlineColour);
}
