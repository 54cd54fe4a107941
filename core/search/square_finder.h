#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/lists/position_list.h"
#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"
#include "core/picture/work_progress.h"
#include "core/search/square_size.h"

// The last fully black 10 x 10 window whose corner lies in cx - 6 ... cx - 3
// by cy - 6 ... cy - 3 (corners taken by left, then top, ascending), or none.
// Reads all 100 pixels of each of the 16 windows.
TCorner LocateSquare(const TPixelSurface& picture, int cx, int cy);

// Searches the whole picture for black squares: a nine-pixel probe on a grid
// of step 3 from (1, 1), and LocateSquare where a probe is all black. Appends
// the position text of each corner found that findList does not already hold
// (ignoring case), in scan order: by column of the probe, then by row.
// Gives back the time it took as FormatElapsed text.
std::string ScanForSquares(const TPixelSurface& picture, TPositionList& findList);

// What one search did, for those who want to see its cost.
struct TScanStats {
    std::chrono::nanoseconds elapsed{};
    std::int64_t probes = 0;   // probe positions tried
    std::int64_t passed = 0;   // probes whose nine reads were all black
    std::int64_t windows = 0;  // 10 x 10 windows read by the locates (16 a locate)
    std::int64_t added = 0;    // lines appended to the find list
};

// As above, and tells what the search did. Nothing is counted in the
// search's loops: every figure follows from work that it does anyway. With
// progress, reports how far it has come and stops with TCancelled when
// cancelled; findList may then hold some of the lines.
std::string ScanForSquares(const TPixelSurface& picture, TPositionList& findList, TScanStats& stats,
                           TWorkProgress* progress = nullptr);

// The corners that ScanForSquares would add to a find list holding no
// position, in the same order, each kept once as two integers: 8 bytes a
// corner and a bit a pixel to tell which are kept, instead of a line of
// text and its index. For output that needs no list to look lines up in.
// Gives back the time it took as FormatElapsed text.
std::string FindSquareCorners(const TPixelSurface& picture, std::vector<TCorner>& corners);
