#include "core/search/exact_squares.h"

#include <algorithm>

#include "core/lists/position_list.h"
#include "core/search/square_size.h"

namespace {

// True if the kSquareSize pixels from (x, y) in steps of (dx, dy) are all black.
bool BlackRun(TPixelView picture, int x, int y, int dx, int dy) {
    for (int i = 0; i < kSquareSize; ++i)
        if (picture.Pixel(x + i * dx, y + i * dy) != kBlack) return false;
    return true;
}

}  // namespace

bool IsExactSquare(TPixelView picture, TCorner corner) {
    const int x = corner.x, y = corner.y;
    // A square not wholly inside is none of this picture's; checked first,
    // it also keeps x + kSquareSize within int. Reads one pixel past an edge
    // give kNoPixel, which is not black.
    if (x < 0 || y < 0 || x > picture.Width() - kSquareSize || y > picture.Height() - kSquareSize) return false;
    return !BlackRun(picture, x, y - 1, 1, 0) &&           // above
           !BlackRun(picture, x, y + kSquareSize, 1, 0) &&  // below
           !BlackRun(picture, x - 1, y, 0, 1) &&            // left
           !BlackRun(picture, x + kSquareSize, y, 0, 1);    // right
}

void KeepExactSquares(TPixelView picture, std::vector<std::string>& lines) {
    std::erase_if(lines, [picture](const std::string& line) {
        const std::optional<TCorner> corner = ParsePosition(line);
        return corner && !IsExactSquare(picture, *corner);
    });
}

void KeepExactSquares(TPixelView picture, std::vector<TCorner>& corners) {
    std::erase_if(corners, [picture](TCorner corner) { return !IsExactSquare(picture, corner); });
}
