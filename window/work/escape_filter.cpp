/*
 * Swallows Escape presses, signalling each, and lets other events through.
 */
#include "window/work/escape_filter.h"

#include <QKeyEvent>

TEscapeFilter::TEscapeFilter(QObject* parent) : QObject(parent) {}

bool TEscapeFilter::eventFilter(QObject*, QEvent* event) {
    // The type test comes first because the cast needs a key event.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    emit escapePressed();
    return true;
}
