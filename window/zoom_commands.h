#pragma once

#include <QObject>
#include <initializer_list>

class QWidget;
class TPictureArea;

// The picture's zoom, as image viewers have it: Ctrl+0 fits the whole
// picture in its room, Ctrl+1 shows actual pixels, Ctrl++ (or Ctrl+=) and
// Ctrl+- step in and out between 1/64 and 32, and Ctrl+wheel over the
// picture steps about the pointer. The keys work wherever the focus is in
// the window (the lists have no use for them; their own keys stay theirs);
// the picture's context menu has the same commands. Zooming changes nothing
// but the view: the picture, the lists and the title stay as they are.
//
// Not copyable (a QObject).
class TZoomCommands final : public QObject {
    Q_OBJECT

public:
    // The zoom steps, ascending.
    static const std::initializer_list<double> kSteps;

    // Puts the commands on window's keys and on the context menu of area's view.
    // REQUIRES: area and window outlive this.
    TZoomCommands(TPictureArea* area, QWidget* window);

    void Fit();
    void ActualPixels();
    void ZoomIn();
    void ZoomOut();

    // The step after zoom going in (up) or out; zoom itself at either end.
    static double NextStep(double zoom, bool up);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // Ctrl+wheel on the picture

private:
    TPictureArea* area_;
    QObject* view_;  // the picture, whose wheel events this watches
    int wheel_ = 0;  // eighths of a degree turned, not yet a whole step
};
