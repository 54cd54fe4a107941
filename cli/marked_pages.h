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
// "stdin.png"), or when that name is taken, NAME-2.png, NAME-3.png... A page
// never takes the place of anything: not of another page of the run, nor
// of anything in the folder, a file, a link or a FIFO (a picture of the run
// among them, read or yet to be read).
struct TMarkedPage {
    enum TRenamed { kNot, kByAnotherPicture, kBeingThere };  // why path is not wanted
    QString path;
    QString wanted;  // folder/NAME.png, or the name planned when something took it meanwhile
    TRenamed renamed = kNot;
};

// The pages of a run's pictures, named up front in the pictures' order, so
// that the same run names them the same way; and a fresh name for a page
// whose name something took meanwhile. Safe to share between threads.
class TMarkedPages {
public:
    // One page a name of names, in folder.
    TMarkedPages(const QString& folder, const QStringList& names);

    const TMarkedPage& Planned(qsizetype index) const { return planned_[static_cast<std::size_t>(index)]; }

    // Outlines the squares at their corners (OutlineSquares) on picture and
    // writes it as picture index's page, as a new file: at the name
    // planned, or at a fresh one where something took it meanwhile.
    // Returns the page as written. Throws TUserError with the reason.
    // REQUIRES: squares are the corners of black squares the search found
    // in picture.
    TMarkedPage Write(qsizetype index, TPixelSurface& picture, const std::vector<TCorner>& squares);

private:
    // The first name NAME.png, NAME-2.png... that no page took and nothing
    // in the folder has; the caller holds mutex_.
    QString FreeName(const QString& base);

    const QString folder_;
    std::vector<TMarkedPage> planned_;
    std::vector<QString> bases_;  // each page's NAME
    std::mutex mutex_;
    QSet<QString> taken_;  // by the pages, as file names in the folder
    QHash<QString, int> nextNumber_;  // a NAME's next -N to try: every one before is taken
};
