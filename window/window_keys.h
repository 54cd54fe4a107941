#pragma once

#include <QObject>

class QAction;
class QWidget;

// The keys every picture viewer has for its window: F11 fills the screen
// with it and back, Ctrl+W and Ctrl+Q close it. They work wherever the focus
// is in the window (the lists have no use for them) and add nothing to be
// seen: no menu bar, no button, no context-menu entry. Closing while work
// runs stops it as closing the window always has (a save still runs to its
// end first).
//
// Not copyable (a QObject).
class TWindowKeys final : public QObject {
    Q_OBJECT

public:
    // Puts the keys on window.
    // REQUIRES: window outlives this.
    explicit TWindowKeys(QWidget* window);

    // Full screen if the window is not, and back to how it was if it is.
    void ToggleFullScreen();

    QAction* FullScreenAction() const { return fullScreen_; }
    QAction* CloseAction() const { return close_; }

private:
    QWidget* window_;
    QAction* fullScreen_;
    QAction* close_;
};
