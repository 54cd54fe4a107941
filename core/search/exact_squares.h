#pragma once

#include <string>
#include <vector>

#include "core/picture/corner.h"
#include "core/picture/pixel_surface.h"

// True if the 10 x 10 square at corner stands alone as exactly that size:
// none of the four rows or columns of 10 pixels just outside its sides is
// black along its whole length. Pixels outside the picture are never black,
// so a square against an edge is judged by its other sides. Only the 40
// pixels around it are read; whether the square itself is black is the
// search's to say. A square not wholly inside the picture is not one.
bool IsExactSquare(TPixelView picture, TCorner corner);

// Keeps, in their order, only the lines that name a square IsExactSquare
// accepts. A line that does not read as a position is kept untouched: it
// was not the search's to judge.
void KeepExactSquares(TPixelView picture, std::vector<std::string>& lines);

// The same for corners: keeps those IsExactSquare accepts, in their order.
void KeepExactSquares(TPixelView picture, std::vector<TCorner>& corners);
