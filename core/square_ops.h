#pragma once

#include <chrono>
#include <string>

#include "core/pixel_surface.h"
#include "core/position_list.h"
#include "core/random_source.h"

// The black squares that the program places and searches for.
inline constexpr int kSquareSize = 10;

// A square's top-left pixel; {-1, -1} stands for none.
struct TCorner {
    int x = -1;
    int y = -1;
    friend bool operator==(const TCorner&, const TCorner&) = default;
};

// Paints a black square at a random corner (X, Y) with X = 50 + a draw below
// Width() - 100 and Y = 50 + a draw below Height() - 100, drawn in that order,
// and appends "X,Y" to createList. A picture 100 pixels wide or high or less
// has no room for that: then nothing is drawn, painted or logged. Says
// whether it placed a square.
bool PlaceRandomSquare(TPixelSurface& picture, TPositionList& createList, TRandomSource& generator);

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

// "ss.zzz": elapsed rounded to the nearest millisecond, the seconds within the
// minute as two digits, a point, the milliseconds as three digits. Minutes and
// more are dropped; a negative duration shows its magnitude.
std::string FormatElapsed(std::chrono::nanoseconds elapsed);
