#include "window/view/zoom_readout.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "window/view/image_view.h"
#include "window/view/picture_area.h"

namespace {

// Readable over any picture, white or black.
constexpr const char* kReadoutStyle =
    "QLabel { background: rgba(0, 0, 0, 160); color: white; border-radius: 6px; padding: 6px 12px; }";

}  // namespace

TZoomReadout::TZoomReadout(TPictureArea* area, QWidget* host)
    : QObject(host),
      area_(area),
      readout_(new QLabel(host)),
      hide_(new QTimer(this)),
      level_(new QAction(host)) {
    readout_->hide();
    readout_->setStyleSheet(kReadoutStyle);
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the picture under it keeps its clicks
    QFont font = readout_->font();
    font.setPointSize(font.pointSize() * 2);
    readout_->setFont(font);
    hide_->setSingleShot(true);
    hide_->setInterval(kShowsForMs);
    connect(hide_, &QTimer::timeout, readout_, &QWidget::hide);

    level_->setText(tr("Zoom: %1").arg(LevelText(area->View()->Zoom())));
    level_->setEnabled(false);  // it names, it does nothing
    area->View()->addAction(level_);  // under the zoom's own commands
    connect(area, &TPictureArea::zoomChanged, this, &TZoomReadout::Show);
}

QString TZoomReadout::LevelText(double zoom) {
    // To a tenth of a percent, and whole levels without one: "12.5%", "150%".
    const double tenths = std::round(zoom * 1000);
    const bool whole = std::fmod(tenths, 10) == 0;
    return QString("%1%").arg(QString::number(tenths / 10, 'f', whole ? 0 : 1));
}

void TZoomReadout::Show(double zoom) {
    const QString text = LevelText(zoom);
    level_->setText(tr("Zoom: %1").arg(text));
    readout_->setText(text);
    readout_->adjustSize();
    QRect place = readout_->rect();
    place.moveCenter(area_->Room().center());
    readout_->setGeometry(place);
    readout_->raise();
    readout_->show();
    hide_->start();
}
