#pragma once

#include <QObject>
#include <initializer_list>
#include <vector>

class QAction;
class QSettings;
class QWidget;

// The lists can be put out of the way: they float over the top of the
// picture at every zoom. Ctrl+L, or "Show lists" in the picture's context
// menu, hides them and shows them again; their lines stay and go on growing
// while hidden. Whether they are hidden is remembered, for the pictures
// opened next and for the next run, in the program's own settings. Nothing
// of this shows until it is used: the lists show at start unless a run
// before hid them.
//
// Not copyable (a QObject).
class TListsShown final : public QObject {
    Q_OBJECT

public:
    // Puts the command on window's keys and on view's context menu, and hides
    // lists if a run before left them hidden.
    // REQUIRES: window, view and lists outlive this.
    TListsShown(std::initializer_list<QWidget*> lists, QWidget* view, QWidget* window);

    bool Shown() const;
    // Shows or hides the lists, and remembers it.
    void SetShown(bool shown);

    QAction* Action() const { return action_; }

    // Where the choice is kept: the program's own settings.
    static QSettings Settings();

private:
    std::vector<QWidget*> lists_;
    QAction* action_;
};
