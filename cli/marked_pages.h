#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"

// Where a picture's marked page goes: folder/NAME.png, NAME its file's name
// without the extension ("scans/p1.jpg" gives "p1.png"; standard input
// "stdin.png"), and for page N of a file of several pages NAME-pageN.png
// ("scan.tif" page 3 gives "scan-page3.png"); or when that name is taken,
// NAME-2.png, NAME-3.png... (scan-page3-2.png). A page never takes the place
// of anything: not of another page of the run, nor of anything in the
// folder, a file, a link or a FIFO (a picture of the run among them, read
// or yet to be read).
// A copy of picture, pixel for pixel. Throws std::bad_alloc when it does not
// fit in memory.
TPixelSurface CopyOfPicture(const TPixelView& picture);

struct TMarkedPage {
    enum TRenamed { kNot, kByAnotherPicture, kBeingThere };  // why path is not wanted
    QString path;
    QString wanted;  // folder/NAME.png, or the name planned when something took it meanwhile
    TRenamed renamed = kNot;
    QString base;  // its NAME, page included: what a fresh name is made from
};

// The pages of a run's pictures, each named when it is planned, in the
// order the run takes its pictures (file by file, page by page), so that
// the same run names them the same way however its jobs finish; and a fresh
// name for a page whose name something took meanwhile. Safe to share
// between threads.
class TMarkedPages {
public:
    // For the pictures of the files names, in folder.
    TMarkedPages(const QString& folder, const QStringList& names);

    // Names the marked page of page (0: the file's only picture, not named
    // by page) of file names[file]. Nothing else is given its name.
    TMarkedPage Plan(qsizetype file, int page);

    // Outlines the squares at their corners on picture (OutlineSquares, and
    // on a large picture a ring around each, RingSquares) and writes it as
    // the page planned, as a new file: at the name planned, or at a fresh
    // one where something took it meanwhile. With asRead, the picture as it
    // was read before it was changed for the search (--black-below), the
    // outlines are laid on asRead and that is written: the page shows the
    // scan's own pixels. Returns the page as written. Throws TUserError with
    // the reason.
    // REQUIRES: planned comes from Plan; squares are the corners of black
    // squares the search found in picture; asRead, if any, is as large.
    TMarkedPage Write(const TMarkedPage& planned, TPixelSurface& picture, const std::vector<TCorner>& squares,
                      TPixelSurface* asRead = nullptr);

private:
    // The first name NAME.png, NAME-2.png... that no page took and nothing
    // in the folder has; the caller holds mutex_.
    QString FreeName(const QString& base);

    const QString folder_;
    std::vector<QString> fileBases_;  // each file's NAME
    std::mutex mutex_;
    QSet<QString> taken_;  // by the pages, as file names in the folder
    QHash<QString, int> nextNumber_;  // a NAME's next -N to try: every one before is taken
};
