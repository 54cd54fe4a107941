#pragma once

#include <QObject>

#include "core/picture/pixel_surface.h"

class QWidget;
class TPassingNote;
class TPictureArea;
class TPictureCommands;

// A scanner seldom makes black exactly 0: a page of marks scanned at
// (20, 20, 20) finds nothing. When a search of an opened picture has found
// no squares and the picture holds near-black ones (HasNearBlackSquare at
// kLevel), a passing note says so and points to "Black below…", once for
// each picture shown. It changes nothing: not the search's result, not the
// title.
//
// Not copyable (a QObject).
class TNearBlackHint final : public QObject {
    Q_OBJECT

public:
    // The level looked below: dark enough to be a mark, not grey text.
    static constexpr int kLevel = 64;
    static constexpr int kShowsForMs = 5000;

    // The note stands in window, over area's room; the picture shown is
    // pictures'.
    // REQUIRES: pictures, area and window outlive this; area's view is in window.
    TNearBlackHint(TPictureCommands* pictures, TPictureArea* area, QWidget* window);

    // A search of picture, an opened one, has ended having found no squares.
    // Looks for near-black squares only if nothing was said yet for it.
    void SearchFoundNone(const TPixelSurface& picture);

    TPassingNote* Note() const { return note_; }

private:
    TPassingNote* note_;
    bool said_ = false;  // for the picture shown
};
