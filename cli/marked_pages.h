#pragma once

#include <QString>
#include <QStringList>
#include "core/picture/corner.h"
#include <vector>

#include "core/picture/pixel_surface.h"

// Where each picture's marked page goes in folder: its file name with .png
// for its extension ("scans/p1.jpg" gives "p1.png"; standard input
// "stdin.png"). A name that an earlier picture already took gets -2, -3...
// before .png, so that no marked page overwrites another of the same run.
// One entry a name, in the same order.
struct TMarkedPage {
    QString path;
    QString wanted;  // the path it would have had; differs from path when renamed
};
std::vector<TMarkedPage> MarkedPages(const QString& folder, const QStringList& names);

// Outlines the squares at their corners (OutlineSquares) on picture and
// writes it to path with WritePicture's safe replacement. Throws TUserError
// with the reason.
// REQUIRES: squares are the corners of black squares the search found in
// picture; path ends in .png.
void WriteMarkedPage(TPixelSurface& picture, const std::vector<TCorner>& squares, const QString& path);
