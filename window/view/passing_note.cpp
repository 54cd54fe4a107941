#include "window/view/passing_note.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "window/view/picture_area.h"

namespace {

// Readable over any picture, white or black.
constexpr const char* kNoteStyle =
    "QLabel { background: rgba(0, 0, 0, 160); color: white; border-radius: 6px; padding: 6px 12px; }";

}  // namespace

TPassingNote::TPassingNote(TPictureArea* area, QWidget* host, Qt::Corner corner, double scale)
    : QObject(host), area_(area), corner_(corner), label_(new QLabel(host)), hide_(new QTimer(this)) {
    label_->hide();
    label_->setStyleSheet(kNoteStyle);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the picture under it keeps its clicks
    if (scale != 1) {
        QFont font = label_->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label_->setFont(font);
    }
    hide_->setSingleShot(true);
    connect(hide_, &QTimer::timeout, label_, &QWidget::hide);
    host->installEventFilter(this);
}

void TPassingNote::Show(const QString& text, int forMs) {
    label_->setText(text);
    Place();
    label_->raise();
    label_->show();
    hide_->start(forMs);
}

bool TPassingNote::eventFilter(QObject* watched, QEvent* event) {
    // The window fitted to a new picture, or resized by the user: the corner moved.
    if (watched == label_->parent() && event->type() == QEvent::Resize && label_->isVisible()) Place();
    return false;
}

void TPassingNote::Place() {
    const QRect room = area_->SeenRoom().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // A long reason wraps rather than run out of the room.
    label_->setWordWrap(false);
    label_->setMinimumWidth(0);
    label_->setMaximumWidth(QWIDGETSIZE_MAX);
    label_->adjustSize();
    if (label_->width() > room.width()) {
        label_->setWordWrap(true);
        label_->setFixedWidth(std::max(1, room.width()));
        label_->adjustSize();
    }
    QRect place = label_->rect();
    if (corner_ == Qt::BottomRightCorner)
        place.moveBottomRight(room.bottomRight());
    else
        place.moveBottomLeft(room.bottomLeft());
    label_->setGeometry(place);
}
