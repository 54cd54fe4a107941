#pragma once

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "core/picture/pixel_surface.h"
#include "tests/window/work_waits.h"

// A window on the real screen: shown and active as a user finds it after
// start (keys go to it, shortcuts fire), and what the X server shows of it.

// Shows window and waits until the X server has drawn it.
[[nodiscard]] inline bool ShowExposed(QWidget& window) {
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// As ShowExposed, then makes window the active one: a window manager, or a
// loaded machine, may take a while to hand it the keys.
[[nodiscard]] inline bool ShowActive(QWidget& window) {
    if (!ShowExposed(window)) return false;
    QApplication::setActiveWindow(&window);
    return QTest::qWaitFor([&] { return window.isActiveWindow(); }, kShowsWithinMs);
}

// What the X server shows of window's client area, after the repaints
// already asked for have had their turn.
inline QImage GrabFromScreen(QWidget& window) {
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

// A screen pixel as the picture's colour value.
inline ColourValue AsColourValue(QRgb rgb) {
    return static_cast<ColourValue>(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16);
}
