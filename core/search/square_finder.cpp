#include <chrono>
#include <cstddef>
#include <vector>

#include "core/search/square_finder.h"
#include "core/search/elapsed_text.h"
#include "core/search/square_scan.h"

TCorner LocateSquare(const TPixelSurface& picture, int cx, int cy) {
    // Every window tried lies partly outside the picture: none can qualify.
    // Answering here also keeps cx - 6 and the reads up to cx + 6 within int.
    if (cx < 3 || cx > picture.Width() - 4 || cy < 3 || cy > picture.Height() - 4) return {};
    return square_scan::TDirectReader(picture).Locate(cx, cy);
}

std::string ScanForSquares(const TPixelSurface& picture, TPositionList& findList) {
    TScanStats stats;
    return ScanForSquares(picture, findList, stats);
}

std::string ScanForSquares(const TPixelSurface& picture, TPositionList& findList, TScanStats& stats,
                           TWorkProgress* progress) {
    const int linesBefore = findList.Count();
    // A monotonic clock: setting the wall clock during a search cannot skew it.
    const auto t0 = std::chrono::steady_clock::now();
    const std::int64_t passed = square_scan::Scan(square_scan::TDirectReader(picture), square_scan::TListLog{findList}, progress);
    const auto t1 = std::chrono::steady_clock::now();
    stats.elapsed = t1 - t0;
    stats.probes = std::int64_t{square_scan::GridCount(picture.Width())} * square_scan::GridCount(picture.Height());
    stats.passed = passed;
    stats.windows = 16 * passed;
    stats.added = findList.Count() - linesBefore;
    return FormatElapsed(stats.elapsed);
}

std::string FindSquareCorners(const TPixelSurface& picture, std::vector<TCorner>& corners) {
    // Every corner found lies inside the picture: a bit for each pixel says
    // whether it is already kept, in place of a lookup by text.
    const auto width = static_cast<std::size_t>(picture.Width());
    std::vector<bool> kept(width * static_cast<std::size_t>(picture.Height()));
    const auto t0 = std::chrono::steady_clock::now();
    struct TKeep {
        std::vector<TCorner>& corners;
        std::vector<bool>& kept;
        std::size_t width;
        void Reserve(std::size_t most) { corners.reserve(corners.size() + most); }
        void operator()(TCorner corner) {
            const std::size_t bit = static_cast<std::size_t>(corner.y) * width + static_cast<std::size_t>(corner.x);
            if (kept[bit]) return;
            kept[bit] = true;
            corners.push_back(corner);
        }
    };
    square_scan::Scan(square_scan::TDirectReader(picture), TKeep{corners, kept, width});
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    // Room was taken for a corner a passed probe; most locate none or the same.
    kept = {};
    corners.shrink_to_fit();
    return FormatElapsed(elapsed);
}
