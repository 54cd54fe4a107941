#include "window/view/picture_area.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "window/view/image_view.h"

namespace {

// Where the picture's top-left corner stands in host, and the margin right of it.
constexpr QPoint kPictureAt(10, 36);
constexpr int kRightMargin = 20;

// A square scrolled into view keeps this much of the picture around it.
constexpr int kAroundSquare = 20;

}  // namespace

TPictureArea::TPictureArea(TImageView* view, QWidget* host) : QObject(host), view_(view), host_(host) {
    view_->move(kPictureAt);
    host_->installEventFilter(this);
}

QRect TPictureArea::Room() const {
    return QRect(kPictureAt, host_->size() - QSize(kPictureAt.x() + kRightMargin, kPictureAt.y()));
}

QRect TPictureArea::SeenRoom() const {
    if (!scroller_) return Room();
    const QWidget* viewport = scroller_->viewport();
    return QRect(viewport->mapTo(host_, QPoint(0, 0)), viewport->size());
}

QSize TPictureArea::Extent() const {
    return QSize(kPictureAt.x() + view_->width() + kRightMargin, kPictureAt.y() + view_->height());
}

void TPictureArea::Arrange() {
    const QRect room = Room();
    if (view_->width() <= room.width() && view_->height() <= room.height()) {
        const QPoint at = centred_ ? room.topLeft() + QPoint((room.width() - view_->width()) / 2,
                                                              (room.height() - view_->height()) / 2)
                                   : kPictureAt;
        if (scroller_) {  // the picture fits again: back where the layout has it
            scroller_->takeWidget()->setParent(host_);
            view_->move(at);
            view_->lower();
            view_->show();
            delete scroller_;
            scroller_ = nullptr;
        } else if (view_->pos() != at) {
            view_->move(at);
        }
        return;
    }
    if (!scroller_) {
        scroller_ = new QScrollArea(host_);
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setAccessibleName("picture, scrolled");
        scroller_->setWidget(view_);
        scroller_->lower();  // the other controls stay above the picture
        scroller_->show();
        scrolledTo_ = TCorner{};
    }
    scroller_->setGeometry(room);
}

void TPictureArea::PlaceAtCorner() {
    centred_ = false;
    Arrange();
}

void TPictureArea::FitCentred() {
    const TPixelSurface& picture = view_->Picture();
    if (picture.Width() == 0 || picture.Height() == 0) return;
    const QSize room = Room().size();
    const double zoom = std::min(static_cast<double>(room.width()) / picture.Width(),
                                 static_cast<double>(room.height()) / picture.Height());
    centred_ = true;
    view_->SetZoom(zoom);
    Arrange();
    emit zoomChanged(view_->Zoom());
}

void TPictureArea::ZoomTo(double zoom, std::optional<QPoint> anchor) {
    // The anchor as a point of host, which stays put while the view moves.
    const QPoint at = anchor ? view_->mapTo(host_, *anchor) : Room().center();
    // The picture's point under the anchor, in picture pixels.
    const QPointF spot = QPointF(view_->mapFrom(host_, at)) / view_->Zoom();
    view_->SetZoom(zoom);
    Arrange();
    emit zoomChanged(view_->Zoom());
    if (!scroller_) return;
    // Scroll so that the spot is under the anchor again.
    const QPoint inViewport = scroller_->viewport()->mapFrom(host_, at);
    scroller_->horizontalScrollBar()->setValue(static_cast<int>(std::lround(spot.x() * view_->Zoom())) - inViewport.x());
    scroller_->verticalScrollBar()->setValue(static_cast<int>(std::lround(spot.y() * view_->Zoom())) - inViewport.y());
}

void TPictureArea::ScrollToOutline(const TCorner& corner) {
    if (!scroller_ || corner == scrolledTo_) return;
    const auto& outlined = view_->Outlines();
    if (std::find(outlined.begin(), outlined.end(), corner) == outlined.end()) return;
    scrolledTo_ = corner;
    const QRect mark = view_->MarkRect(corner);
    scroller_->ensureVisible(mark.center().x(), mark.center().y(), mark.width() / 2 + kAroundSquare,
                             mark.height() / 2 + kAroundSquare);
}

bool TPictureArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != host_ || event->type() != QEvent::Resize) return false;
    if (scroller_)
        scroller_->setGeometry(Room());
    else if (centred_)
        Arrange();  // back to the middle of the new room
    return false;
}
