#pragma once

#include "core/picture/pixel_surface.h"

// True if picture holds a 10 x 10 block of pixels that are all below level
// (IsBelowLevel) but not all black: a square the search passes over as it
// stands, and finds once BlackenBelow(level) has made it black. A scan
// darkens a black mark to (20, 20, 20), not to 0, and such a page finds
// nothing until "Black below" is applied.
//
// One pass over the rows, ending at the first such block: cost of the order
// of reading the picture once, and two rows' worth of counters.
// REQUIRES: 1 <= level <= 256.
bool HasNearBlackSquare(TPixelView picture, int level);
