/*
 * Runs one search over a prepared picture, giving either corners or lines of text. Both ways
 * search first and drop inexact squares afterwards, so the elapsed time covers the search alone.
 */
#include "core/search/picture_search.h"

#include <cstdint>

#include "core/picture/black_below.h"
#include "core/search/exact_squares.h"

void PrepareForSearch(TPixelSurface& picture, const TSearchSettings& settings) { BlackenBelow(picture, settings.blackBelow); }

std::string FindInPicture(const TPixelSurface& picture, const TSearchSettings& settings, std::vector<TCorner>& corners) {
    const std::string elapsed = FindSquareCorners(picture, corners);
    if (settings.exactOnly) KeepExactSquares(picture.View(), corners);
    return elapsed;
}

std::vector<std::string> FindLinesInPicture(const TPixelSurface& picture, const TSearchSettings& settings, TPositionList& findList,
                                            TScanStats& stats, std::string& elapsed, TWorkProgress* progress) {
    const int before = findList.Count();
    elapsed = ScanForSquares(picture, findList, stats, progress);
    std::vector<std::string> added;
    added.reserve(static_cast<std::size_t>(findList.Count() - before));
    for (int i = before; i < findList.Count(); ++i) added.push_back(findList.Line(i));
    // Filtered once the search is done: a line left out only ever turned
    // away the same line, inexact again.
    if (settings.exactOnly) {
        // Filters only the copy: findList still holds the inexact lines, and stats.added is
        // recounted to match what is returned.
        KeepExactSquares(picture.View(), added);
        stats.added = static_cast<std::int64_t>(added.size());
    }
    return added;
}
