#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TBelowLevelTint;
class TBlackBelowDialog;
class TImageView;
class TLongWork;
class TPictureCommands;

// "Black below…" on the picture's context menu: the window's form of
// --black-below. A small dialog asks for the level and, as it changes,
// tints over the picture what that level would turn black. Apply makes
// those pixels black, as the option does, and the level holds for every
// picture opened from then on (the built-in picture too), as the option's
// does; Cancel or closing the dialog takes the tint away and changes
// nothing. Applying runs as the window's long work on a copy of the
// picture, swapped in whole once done: cancelled, the picture, the lists
// and the title stay exactly as they were, and so does the level. The
// dialog leaves the window usable (it scrolls and zooms under the tint);
// the command is disabled while long work runs.
//
// Not copyable (a QObject).
class TBlackBelowCommand final : public QObject {
    Q_OBJECT

public:
    // REQUIRES: view, pictures, work and window outlive this; view is in window.
    TBlackBelowCommand(TImageView* view, TPictureCommands* pictures, TLongWork* work, QWidget* window);

    // Shows the dialog, starting at the level that holds now; raises it if
    // it shows already.
    void Ask();
    // Makes the shown picture black below level and keeps level for the
    // pictures opened later. True when done or still running; false after
    // showing why not, or while other work runs.
    // REQUIRES: 1 <= level <= 256.
    bool Apply(int level);

    QAction* Action() const { return action_; }
    // The dialog while it shows, else nullptr.
    TBlackBelowDialog* Dialog() const;
    TBelowLevelTint* Tint() const { return tint_; }

private:
    TImageView* view_;
    TPictureCommands* pictures_;
    TLongWork* work_;
    QWidget* window_;
    QAction* action_;
    TBelowLevelTint* tint_;
    QPointer<TBlackBelowDialog> dialog_;
};
