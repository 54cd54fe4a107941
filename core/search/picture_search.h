#pragma once

#include <string>
#include <vector>

#include "core/lists/position_list.h"
#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"
#include "core/search/square_finder.h"

// One search of one picture, as the single run, the run of many pictures
// and the window all make it: the picture as read is made black below the
// level, then searched, and with exactOnly what the search found is kept to
// squares of exactly 10 x 10. Reading the picture is the caller's: a file,
// a page of one, standard input or the built-in picture.

// How every picture of a run is searched.
struct TSearchSettings {
    int blackBelow = 1;      // pixels below this in every channel become black; 1: none
    bool exactOnly = false;  // keep only the squares that IsExactSquare accepts
};

// The step after reading: the picture made black below the level. Squares
// placed on the picture go on after it, so that they are searched for.
void PrepareForSearch(TPixelSurface& picture, const TSearchSettings& settings);

// The search of a prepared picture: the corners that FindSquareCorners
// gives, in its order, then those that are not exact left out with
// exactOnly. Gives back the time the search took as FormatElapsed text.
std::string FindInPicture(const TPixelSurface& picture, const TSearchSettings& settings, std::vector<TCorner>& corners);

// The same into a list of lines: searches as ScanForSquares does into
// findList (lines it already holds keep their squares out) and gives the
// lines the search appended, in order, with exactOnly only those of exact
// squares; stats.added counts the lines given. elapsed gets the search's
// time as FormatElapsed text. With progress, stops with TCancelled when
// cancelled.
std::vector<std::string> FindLinesInPicture(const TPixelSurface& picture, const TSearchSettings& settings, TPositionList& findList,
                                            TScanStats& stats, std::string& elapsed, TWorkProgress* progress = nullptr);
