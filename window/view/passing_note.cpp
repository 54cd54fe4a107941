#include "window/view/passing_note.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "window/view/picture_area.h"

namespace {

// Readable over any picture, white or black.
constexpr const char* kNoteStyle =
    "QLabel { background: rgba(0, 0, 0, 160); color: white; border-radius: 6px; padding: 6px 12px; }";

}  // namespace

TPassingNote::TPassingNote(TPictureArea* area, QWidget* host)
    : QObject(host), area_(area), label_(new QLabel(host)), hide_(new QTimer(this)) {
    label_->hide();
    label_->setStyleSheet(kNoteStyle);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the picture under it keeps its clicks
    hide_->setSingleShot(true);
    hide_->setInterval(kShowsForMs);
    connect(hide_, &QTimer::timeout, label_, &QWidget::hide);
}

void TPassingNote::Show(const QString& text) {
    label_->setText(text);
    label_->adjustSize();
    QRect place = label_->rect();
    place.moveCenter(area_->Room().center());
    label_->setGeometry(place);
    label_->raise();
    label_->show();
    hide_->start();
}
