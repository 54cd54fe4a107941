#include "window/window_keys.h"

#include <QAction>
#include <QWidget>

TWindowKeys::TWindowKeys(QWidget* window)
    : QObject(window),
      window_(window),
      fullScreen_(new QAction(tr("Full screen"), window)),
      close_(new QAction(tr("Close"), window)) {
    fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
    // Ctrl+Q as well: the program has one window, so quitting is closing it.
    close_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    for (QAction* action : {fullScreen_, close_}) action->setShortcutContext(Qt::WindowShortcut);
    connect(fullScreen_, &QAction::triggered, this, &TWindowKeys::ToggleFullScreen);
    connect(close_, &QAction::triggered, window, &QWidget::close);
    window->addActions({fullScreen_, close_});
}

void TWindowKeys::ToggleFullScreen() {
    // The other states (maximised, say) stay as they were, to come back to.
    window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen);
}
