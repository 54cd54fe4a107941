#pragma once

#include <vector>

#include "core/lists/position_list.h"

class TMemo;

// The lines that edit's text cursor stands on, first to last:
// the cursor's own line, or every line that its selection touches (a
// selection that ends at the very start of a line leaves that line out).
struct TCursorLines {
    int first = 0;
    int last = 0;
    int Count() const { return last - first + 1; }
};
TCursorLines CursorLines(const TMemo& edit);

// The positions written on edit's lines first ... last; lines that do not
// read as a position "X,Y" give none.
// REQUIRES: 0 <= first; lines past the end are left out.
std::vector<TCorner> PositionsOnLines(const TMemo& edit, int first, int last);

// The positions written on the lines that edit's text cursor stands on.
std::vector<TCorner> PositionsAtCursor(const TMemo& edit);
