#pragma once

#include <vector>

#include "core/lists/position_list.h"

class QPlainTextEdit;

// The positions written on the lines that edit's text cursor stands on: the
// cursor's own line, or every line that its selection touches (a selection
// that ends at the very start of a line leaves that line out). Lines that do
// not read as a position "X,Y" give none.
std::vector<TCorner> PositionsAtCursor(const QPlainTextEdit& edit);
