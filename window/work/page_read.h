#pragma once

#include <QString>

#include "core/picture/pixel_surface.h"
#include "core/picture/reduced_copies.h"
#include "core/picture/work_progress.h"

// A picture or page of a document read from its file and made ready for
// the view off the window's thread: pixels below the level already black,
// the view's reduced copies built. Showing it then is only a hand-over.
//
// Movable, not copyable in practice (it holds the picture).
struct TPageRead {
    TPixelSurface picture{0, 0};
    TReducedCopies reduced;
    int page = 1;   // which page of its file, counted from 1
    int pages = 1;  // of how many
};

// The page that a read of the last page asks for, however many there are.
inline constexpr int kLastPageOfFile = -1;

// Reads page page (kLastPageOfFile: the last) of the file at path, found by
// a walk of the file as it is now, makes pixels below blackBelow black, and
// builds its reduced copies. With atStart, path may be "-": standard input,
// one picture. Heeds progress (TCancelled); throws TUserError (a TPageError
// for damage on the way to a page, naming it) with the reason it failed.
TPageRead ReadPageForView(const QString& path, int page, int blackBelow, bool atStart, TWorkProgress& progress);
