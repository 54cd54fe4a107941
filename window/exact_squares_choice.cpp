/*
 * Keeps the choice in the menu action's own checked state, with no copy beside it, so what the
 * menu shows is what Chosen answers.
 */
#include "window/exact_squares_choice.h"

#include <QAction>
#include <QWidget>

TExactSquaresChoice::TExactSquaresChoice(QWidget* view)
    : QObject(view), action_(new QAction(tr("Exact squares only"), view)) {
    action_->setCheckable(true);
    action_->setChecked(false);
    action_->setToolTip(tr("The next search lists only squares of exactly 10 x 10: a square is left out when a whole "
                           "side of it goes on in black"));
    view->addAction(action_);
}

bool TExactSquaresChoice::Chosen() const { return action_->isChecked(); }
