#include <chrono>

#include "core/square_ops.h"
#include "core/square_scan.h"

TCorner LocateSquare(const TPixelSurface& picture, int cx, int cy) {
    return square_scan::Locate(square_scan::TDirectReader(picture), cx, cy);
}

std::string ScanForSquares(const TPixelSurface& picture, TPositionList& findList) {
    // A monotonic clock: setting the wall clock during a search cannot skew it.
    const auto t0 = std::chrono::steady_clock::now();
    square_scan::Scan(square_scan::TDirectReader(picture), findList);
    const auto t1 = std::chrono::steady_clock::now();
    return FormatElapsed(t1 - t0);
}
