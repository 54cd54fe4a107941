#pragma once

#include <QObject>
#include <QPoint>
#include <optional>

class QAction;
class TForm1;

// The picture's zoom, as image viewers have it: Ctrl+0 fits the whole
// picture in the window, Ctrl+1 shows actual pixels, Ctrl++ (or Ctrl+=) and
// Ctrl+- step in and out between 1/64 and 32, and Ctrl+wheel over the
// picture steps about the pointer. The keys work wherever the focus is in
// the window (the lists have no use for them; their own keys stay theirs);
// the picture's context menu has the same commands. Zooming changes nothing
// but the view: the picture, the lists and the title stay as they are.
class TZoomCommands final : public QObject {
public:
    // The zoom steps, ascending.
    static const std::initializer_list<double> kSteps;

    // REQUIRES: form outlives this.
    explicit TZoomCommands(TForm1* form);

    void Fit();
    void ActualPixels();
    void ZoomIn();
    void ZoomOut();
    // Zooms to zoom, keeping the picture's point under anchor (the window's
    // coordinates) where it is; without one, the middle of the picture's room.
    void ZoomTo(double zoom, std::optional<QPoint> anchor = std::nullopt);

    // The step after zoom going in (up) or out; zoom itself at either end.
    static double NextStep(double zoom, bool up);

    QAction* FitAction() const { return fit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // Ctrl+wheel on the picture

private:
    TForm1* form_;
    QObject* view_ = nullptr;  // the picture, whose wheel events this watches
    QAction* fit_;
    QAction* actual_;
    QAction* in_;
    QAction* out_;
    int wheel_ = 0;  // eighths of a degree turned, not yet a whole step
};
