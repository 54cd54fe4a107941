/*
 * Shows a passing note when a search found nothing but the picture has near-black squares;
 * pictureShown clears said_ for the next picture.
 */
#include "window/near_black_hint.h"

#include <QWidget>

#include "core/picture/near_black_squares.h"
#include "window/view/passing_note.h"
#include "window/picture_commands.h"

TNearBlackHint::TNearBlackHint(TPictureCommands* pictures, TPictureArea* area, QWidget* window)
    : QObject(window), note_(new TPassingNote(area, window, Qt::BottomLeftCorner)) {
    connect(pictures, &TPictureCommands::pictureShown, this, [this] { said_ = false; });
}

void TNearBlackHint::SearchFoundNone(const TPixelSurface& picture) {
    // said_ is tested first, so once the note was shown, further searches skip looking through the
    // pixels.
    if (said_ || !HasNearBlackSquare(picture.View(), kLevel)) return;
    said_ = true;
    note_->Show(tr("No black squares, but near-black ones: “Black below…” in the picture's menu makes them black"),
                kShowsForMs);
}
