#include "window/view/pan_by_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "window/view/image_view.h"
#include "window/view/picture_area.h"

TPanByDrag::TPanByDrag(TPictureArea* area) : QObject(area), area_(area), view_(area->View()) {
    view_->installEventFilter(this);
}

bool TPanByDrag::eventFilter(QObject* watched, QEvent* event) {
    // Asked of the event first: the window may be going, its members with it.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    if (watched != view_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Screen positions: the view itself moves under the pointer as it scrolls.
    const QPoint at = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            pressed_ = true;
            last_ = at;
        }
        return false;  // the press is the picture's as always
    case QEvent::MouseMove: {
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) {
            if (pressed_) Stop();  // the release went elsewhere
            return false;
        }
        QScrollArea* scroller = area_->Scroller();
        if (!panning_) {
            if (!scroller || (at - last_).manhattanLength() < QApplication::startDragDistance()) return false;
            panning_ = true;
            auto* view = area_->View();
            hadCursor_ = view->testAttribute(Qt::WA_SetCursor);
            cursorBefore_ = view->cursor();
            view->setCursor(Qt::ClosedHandCursor);
        }
        if (scroller) {
            const QPoint moved = at - last_;
            scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->value() - moved.x());
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->value() - moved.y());
        }
        last_ = at;
        return true;
    }
    default:  // the release
        if (mouse->button() != Qt::LeftButton) return false;
        const bool dragged = panning_;
        Stop();
        return dragged;  // a drag is no click
    }
}

void TPanByDrag::Stop() {
    if (panning_ && hadCursor_) area_->View()->setCursor(cursorBefore_);
    if (panning_ && !hadCursor_) area_->View()->unsetCursor();
    pressed_ = false;
    panning_ = false;
}
