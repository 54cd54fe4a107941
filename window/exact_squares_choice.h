#pragma once

#include <QObject>

class QAction;
class QWidget;

// The window's form of the command line's --exact: "Exact squares only", a
// checkable entry of the picture's context menu, off at start. While it is
// on, a search adds to the find list only the squares that stand alone as
// exactly 10 x 10 (see IsExactSquare); off, a search adds every square it
// finds. It is read when a search starts: turning it on or off changes
// nothing already found.
//
// Not copyable (a QObject).
class TExactSquaresChoice final : public QObject {
    Q_OBJECT

public:
    // Puts the choice on view's context menu.
    // REQUIRES: view outlives this.
    explicit TExactSquaresChoice(QWidget* view);

    bool Chosen() const;
    QAction* Action() const { return action_; }

private:
    QAction* action_;
};
