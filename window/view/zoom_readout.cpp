#include "window/view/zoom_readout.h"

#include <QAction>
#include <QWidget>
#include <cmath>

#include "window/view/image_view.h"
#include "window/view/passing_note.h"
#include "window/view/picture_area.h"

TZoomReadout::TZoomReadout(TPictureArea* area, QWidget* host)
    // Twice the window's text: read at a glance while zooming.
    : QObject(host), note_(new TPassingNote(area, host, Qt::BottomRightCorner, 2)), level_(new QAction(host)) {
    level_->setText(tr("Zoom: %1").arg(LevelText(area->View()->Zoom())));
    level_->setEnabled(false);  // it names, it does nothing
    area->View()->addAction(level_);  // under the zoom's own commands
    connect(area, &TPictureArea::zoomChanged, this, &TZoomReadout::Show);
}

QLabel* TZoomReadout::Readout() const { return note_->Label(); }

QString TZoomReadout::LevelText(double zoom) {
    // To a tenth of a percent, and whole levels without one: "12.5%", "150%".
    const double tenths = std::round(zoom * 1000);
    const bool whole = std::fmod(tenths, 10) == 0;
    return QString("%1%").arg(QString::number(tenths / 10, 'f', whole ? 0 : 1));
}

void TZoomReadout::Show(double zoom) {
    const QString text = LevelText(zoom);
    level_->setText(tr("Zoom: %1").arg(text));
    note_->Show(text, kShowsForMs);
}
