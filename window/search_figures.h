#pragma once

#include <QString>

#include "core/search/square_finder.h"

// The last search in detail, a figure a line: its time in microseconds, the
// probe positions tried, the probes that passed, the windows that the
// locates read and the lines added.
QString DescribeSearch(const TScanStats& stats);
