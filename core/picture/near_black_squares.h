#pragma once

#include "core/picture/pixel_surface.h"

// True if picture holds a 10 x 10 block of pixels that are all below level
// (IsBelowLevel) but not all black: a square the search passes over as it
// stands, and finds once BlackenBelow(level) has made it black. A scan
// darkens a black mark to (20, 20, 20), not to 0, and such a page finds
// nothing until "Black below" is applied.
//
// Reads one pixel in a hundred (a grid that every block meets), and the
// pixels around those below level; ends at the first such block. On a page
// of white paper that is a few milliseconds for an A4 scan.
// REQUIRES: 1 <= level <= 256.
bool HasNearBlackSquare(TPixelView picture, int level);
