#include "window/zoom_commands.h"

#include <QAction>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "window/view/image_view.h"
#include "window/view/picture_area.h"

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

TZoomCommands::TZoomCommands(TPictureArea* area, QWidget* window)
    : QObject(window), area_(area), view_(area->View()) {
    auto* fit = MakeAction(tr("Fit in window"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, window);
    auto* actual = MakeAction(tr("Actual pixels"), {QKeySequence(Qt::CTRL | Qt::Key_1)}, window);
    auto* in = MakeAction(tr("Zoom in"), {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                          QKeySequence(Qt::CTRL | Qt::Key_Equal)}, window);
    auto* out = MakeAction(tr("Zoom out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, window);
    connect(fit, &QAction::triggered, this, &TZoomCommands::Fit);
    connect(actual, &QAction::triggered, this, &TZoomCommands::ActualPixels);
    connect(in, &QAction::triggered, this, &TZoomCommands::ZoomIn);
    connect(out, &QAction::triggered, this, &TZoomCommands::ZoomOut);
    // No menu bar: the keys work anywhere in the window, the menu is the picture's own.
    window->addActions({fit, actual, in, out});
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    area->View()->addActions({separator, fit, actual, in, out});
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
    const TPixelSurface& picture = area_->View()->Picture();
    if (picture.Width() == 0 || picture.Height() == 0) return;
    const QSize room = area_->Room().size();
    area_->ZoomTo(std::min(static_cast<double>(room.width()) / picture.Width(), static_cast<double>(room.height()) / picture.Height()));
}

void TZoomCommands::ActualPixels() { area_->ZoomTo(1); }
void TZoomCommands::ZoomIn() { area_->ZoomTo(NextStep(area_->View()->Zoom(), true)); }
void TZoomCommands::ZoomOut() { area_->ZoomTo(NextStep(area_->View()->Zoom(), false)); }

bool TZoomCommands::eventFilter(QObject* watched, QEvent* event) {
    // Asked of the event first: the window may be going, its members with it.
    if (event->type() != QEvent::Wheel || watched != view_) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;  // scrolls as always
    wheel_ += wheel->angleDelta().y();
    // Every whole notch is a step; all of them at once, about the one point.
    double zoom = area_->View()->Zoom();
    bool stepped = false;
    for (; wheel_ >= kNotch; wheel_ -= kNotch, stepped = true) zoom = NextStep(zoom, true);
    for (; wheel_ <= -kNotch; wheel_ += kNotch, stepped = true) zoom = NextStep(zoom, false);
    if (stepped) area_->ZoomTo(zoom, wheel->position().toPoint());
    wheel->accept();
    return true;
}
