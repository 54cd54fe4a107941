#include "window/view/below_level_tint.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/picture/black_below.h"
#include "core/picture/pixel_surface.h"
#include "window/view/image_view.h"
#include "window/view/pixels_under.h"

TBelowLevelTint::TBelowLevelTint(TImageView* view) : QWidget(view), view_(view) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    view->installEventFilter(this);
}

void TBelowLevelTint::SetLevel(int level) {
    if (level == level_) return;
    level_ = level;
    setGeometry(view_->rect());
    setVisible(level_ > 1);
    update();
}

bool TBelowLevelTint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) setGeometry(view_->rect());
    return false;
}

void TBelowLevelTint::paintEvent(QPaintEvent* event) {
    const TPixelView picture = view_->Picture().View();
    const double zoom = view_->Zoom();
    const QRect exposed = event->rect();
    const QRgb tint = qPremultiply(kTint.rgba());
    QPainter painter(this);
    if (zoom >= 1) {
        // The picture's pixels under the exposed screen pixels, tinted at
        // their own size and drawn as the view draws them: sharp blocks.
        const QRect under = PicturePixelsUnder(exposed, zoom, picture.Width(), picture.Height());
        if (under.isEmpty()) return;
        const int x0 = under.left(), y0 = under.top(), x1 = under.right() + 1, y1 = under.bottom() + 1;
        QImage mask(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        for (int y = y0; y < y1; ++y)
            MarkTurningBlack(picture.RowWords(y) + x0, reinterpret_cast<std::uint32_t*>(mask.scanLine(y - y0)),
                             static_cast<std::size_t>(x1 - x0), level_, tint);
        painter.drawImage(QRectF(x0 * zoom, y0 * zoom, (x1 - x0) * zoom, (y1 - y0) * zoom), mask);
        return;
    }
    // Zoomed out, every picture pixel under the exposed screen pixels is
    // read, so that a lone pixel that would turn is not lost between them.
    const QRect shown = exposed & rect();
    if (shown.isEmpty()) return;
    const QRect under = PicturePixelsUnder(shown, zoom, picture.Width(), picture.Height());
    const int x0 = under.left(), y0 = under.top(), x1 = under.right() + 1, y1 = under.bottom() + 1;
    QImage mask(shown.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    // The screen pixel of the mask that picture coordinate v falls in; -1
    // for one beyond the mask's edges (the next paint's to show).
    auto screen = [zoom](int v, int first, int count) {
        const int s = static_cast<int>(std::floor(v * zoom)) - first;
        return s >= 0 && s < count ? s : -1;
    };
    std::vector<int> column;
    column.reserve(static_cast<std::size_t>(std::max(0, x1 - x0)));
    for (int x = x0; x < x1; ++x) column.push_back(screen(x, shown.left(), shown.width()));
    for (int y = y0; y < y1; ++y) {
        const int sy = screen(y, shown.top(), shown.height());
        if (sy < 0) continue;
        const std::uint32_t* row = picture.RowWords(y);
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(sy));
        for (int x = x0; x < x1; ++x) {
            const int sx = column[static_cast<std::size_t>(x - x0)];
            if (sx >= 0 && TurnsBlack(row[x], level_)) out[sx] = tint;
        }
    }
    painter.drawImage(shown.topLeft(), mask);
}
