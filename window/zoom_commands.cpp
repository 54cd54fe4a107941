#include "window/zoom_commands.h"

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "window/Unit1.h"
#include "window/image_view.h"

const std::initializer_list<double> TZoomCommands::kSteps = {
    1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3,
    1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32};

namespace {

// One notch of a wheel turns it 15 degrees, in eighths of a degree.
constexpr int kNotch = 120;

QAction* MakeAction(const QString& text, const QList<QKeySequence>& keys, QObject* parent) {
    auto* action = new QAction(text, parent);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

}  // namespace

TZoomCommands::TZoomCommands(TForm1* form)
    : QObject(form),
      form_(form),
      fit_(MakeAction(tr("Fit in window"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, form)),
      actual_(MakeAction(tr("Actual pixels"), {QKeySequence(Qt::CTRL | Qt::Key_1)}, form)),
      in_(MakeAction(tr("Zoom in"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                             QKeySequence(Qt::CTRL | Qt::Key_Equal)}, form)),
      out_(MakeAction(tr("Zoom out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, form)) {
    connect(fit_, &QAction::triggered, this, &TZoomCommands::Fit);
    connect(actual_, &QAction::triggered, this, &TZoomCommands::ActualPixels);
    connect(in_, &QAction::triggered, this, &TZoomCommands::ZoomIn);
    connect(out_, &QAction::triggered, this, &TZoomCommands::ZoomOut);
    form->addActions({fit_, actual_, in_, out_});
    auto* separator = new QAction(form);
    separator->setSeparator(true);
    form->Image1->addActions({separator, fit_, actual_, in_, out_});
    view_ = form->Image1;
    view_->installEventFilter(this);
}

double TZoomCommands::NextStep(double zoom, bool up) {
    constexpr double kSame = 1e-9;  // a fitted zoom a hair off a step is that step
    if (up) {
        for (double step : kSteps)
            if (step > zoom * (1 + kSame)) return step;
        return std::max(zoom, *(kSteps.end() - 1));
    }
    for (auto step = std::rbegin(kSteps); step != std::rend(kSteps); ++step)
        if (*step < zoom * (1 - kSame)) return *step;
    return std::min(zoom, *kSteps.begin());
}

void TZoomCommands::Fit() {
    const TPixelSurface& picture = form_->Image1->Picture();
    if (picture.Width() == 0 || picture.Height() == 0) return;
    const QSize room = form_->PictureRoom().size();
    ZoomTo(std::min(static_cast<double>(room.width()) / picture.Width(), static_cast<double>(room.height()) / picture.Height()));
}

void TZoomCommands::ActualPixels() { ZoomTo(1); }
void TZoomCommands::ZoomIn() { ZoomTo(NextStep(form_->Image1->Zoom(), true)); }
void TZoomCommands::ZoomOut() { ZoomTo(NextStep(form_->Image1->Zoom(), false)); }

void TZoomCommands::ZoomTo(double zoom, std::optional<QPoint> anchor) {
    TImageView* view = form_->Image1;
    const QPoint at = anchor.value_or(form_->PictureRoom().center());
    // The picture's point under the anchor, in picture pixels.
    const double old = view->Zoom();
    const QPointF spot = QPointF(view->mapFrom(form_, at)) / old;
    view->SetZoom(zoom);
    form_->ArrangePicture();
    QScrollArea* scroller = form_->Scroller();
    if (!scroller) return;
    // Scroll so that the spot is under the anchor again.
    const QPoint inViewport = scroller->viewport()->mapFrom(form_, at);
    scroller->horizontalScrollBar()->setValue(static_cast<int>(std::lround(spot.x() * view->Zoom())) - inViewport.x());
    scroller->verticalScrollBar()->setValue(static_cast<int>(std::lround(spot.y() * view->Zoom())) - inViewport.y());
}

bool TZoomCommands::eventFilter(QObject* watched, QEvent* event) {
    // Asked of the event first: the window may be going, its members with it.
    if (event->type() != QEvent::Wheel || watched != view_) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;  // scrolls as always
    wheel_ += wheel->angleDelta().y();
    const QPoint anchor = form_->Image1->mapTo(form_, wheel->position().toPoint());
    for (; wheel_ >= kNotch; wheel_ -= kNotch) ZoomTo(NextStep(form_->Image1->Zoom(), true), anchor);
    for (; wheel_ <= -kNotch; wheel_ += kNotch) ZoomTo(NextStep(form_->Image1->Zoom(), false), anchor);
    wheel->accept();
    return true;
}
