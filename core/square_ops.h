#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/pixel_surface.h"
#include "core/position_list.h"
#include "core/random_source.h"
#include "core/work_progress.h"

// The black squares that the program places and searches for.
inline constexpr int kSquareSize = 10;

// Paints a black square at a random corner (X, Y) with X = 50 + a draw below
// Width() - 100 and Y = 50 + a draw below Height() - 100, drawn in that order,
// and appends "X,Y" to createList. A picture 100 pixels wide or high or less
// has no room for that: then nothing is drawn, painted or logged. Says
// whether it placed a square.
bool PlaceRandomSquare(TPixelSurface& picture, TPositionList& createList, TRandomSource& generator);

// The corner that PlaceRandomSquare would draw for a picture of this size,
// drawn from generator in the same way, without painting or logging: for
// placing many squares, where the corners are drawn first.
std::optional<TCorner> DrawSquareCorner(int width, int height, TRandomSource& generator);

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

// "ss.zzz": elapsed rounded to the nearest millisecond, the seconds within the
// minute as two digits, a point, the milliseconds as three digits. Minutes and
// more are dropped; a negative duration shows its magnitude.
std::string FormatElapsed(std::chrono::nanoseconds elapsed);
