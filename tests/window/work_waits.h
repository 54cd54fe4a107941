#pragma once

#include <QTest>

#include "window/Unit1.h"
#include "window/work/long_work.h"

// Any of the window's work may outlast its patience on a loaded machine or
// under the sanitizers, and then ends later. Tests wait for that end, never
// for a fixed time and never on the assumption that work is quick.
inline constexpr int kWorkEndsWithinMs = 120000;

// What the screen should show, a repaint or a tooltip, may take as long on a
// loaded machine: checks of the screen wait up to this.
inline constexpr int kShowsWithinMs = 30000;

// True once the form's long work has ended (at once if none runs).
[[nodiscard]] inline bool WorkEnded(const TForm1& form) {
    return QTest::qWaitFor([&] { return !form.Work->Busy(); }, kWorkEndsWithinMs);
}

// Clicks button as a user does, then waits for what the click started.
[[nodiscard]] inline bool ClickAndWait(TForm1& form, QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    return WorkEnded(form);
}
