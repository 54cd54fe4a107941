#include "window/lists_shown.h"

#include <QAction>
#include <QSettings>
#include <QWidget>

namespace {

constexpr char kHiddenKey[] = "window/listsHidden";

}  // namespace

TListsShown::TListsShown(std::initializer_list<QWidget*> lists, QWidget* view, QWidget* window)
    : QObject(window), lists_(lists), action_(new QAction(tr("Show lists"), window)) {
    action_->setCheckable(true);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    action_->setShortcutContext(Qt::WindowShortcut);
    auto* separator = new QAction(window);
    separator->setSeparator(true);
    window->addAction(action_);
    view->addActions({separator, action_});
    // Read before the window shows: a window that starts with its lists
    // hidden never draws them.
    const bool hidden = Settings().value(kHiddenKey, false).toBool();
    for (QWidget* list : lists_) list->setHidden(hidden);
    action_->setChecked(!hidden);
    connect(action_, &QAction::toggled, this, &TListsShown::SetShown);
}

bool TListsShown::Shown() const { return action_->isChecked(); }

void TListsShown::SetShown(bool shown) {
    // The menu's tick leads: a change of it comes back here.
    if (action_->isChecked() != shown) return action_->setChecked(shown);
    for (QWidget* list : lists_) list->setVisible(shown);
    QSettings settings = Settings();
    if (shown)
        settings.remove(kHiddenKey);  // the settings hold only what differs from the start as described
    else
        settings.setValue(kHiddenKey, true);
}

QSettings TListsShown::Settings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "blacksquares", "blacksquares"); }
