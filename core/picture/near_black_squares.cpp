#include "core/picture/near_black_squares.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/picture/black_below.h"

namespace {

constexpr int kSide = 10;  // a square's side

// Any kSide consecutive columns hold one that is a multiple of kSide, and so
// do rows: every block holds a pixel of the grid of multiples of kSide. Only
// the grid is read everywhere (one pixel in a hundred); a block is looked
// for only around a grid pixel below the level.

// True if (x, y) is in picture and below level (at level 256 the no-pixel
// value outside would pass for below).
bool BelowAt(TPixelView picture, int x, int y, int level) {
    const ColourValue colour = picture.Pixel(x, y);
    return colour != kNoPixel && IsBelowLevel(colour, level);
}

// Pixels below level in a straight line through (x, y), (x, y) included,
// stepping (dx, dy), up to kSide.
int RunThrough(TPixelView picture, int x, int y, int dx, int dy, int level) {
    int run = 1;
    for (int i = 1; run < kSide && BelowAt(picture, x - i * dx, y - i * dy, level); ++i) ++run;
    for (int i = 1; run < kSide && BelowAt(picture, x + i * dx, y + i * dy, level); ++i) ++run;
    return run;
}

// True if a block of pixels all below level, not all black, holds (x, y).
// Reads the 19 x 19 pixels around it, as the whole-picture rule would: for
// each column, how many rows in a row have the kSide pixels ending there all
// below level (below) and all black (black).
bool BlockAround(TPixelView picture, int x, int y, int level) {
    const int left = std::max(0, x - kSide + 1), right = std::min(picture.Width(), x + kSide);
    const int top = std::max(0, y - kSide + 1), bottom = std::min(picture.Height(), y + kSide);
    std::array<int, 2 * kSide> below{}, black{};
    for (int row = top; row < bottom; ++row) {
        int runBelow = 0, runBlack = 0;
        for (int col = left; col < right; ++col) {
            const ColourValue colour = picture.Pixel(col, row);
            runBelow = IsBelowLevel(colour, level) ? runBelow + 1 : 0;
            runBlack = colour == kBlack ? runBlack + 1 : 0;
            const auto i = static_cast<std::size_t>(col - left);
            below[i] = runBelow >= kSide ? below[i] + 1 : 0;
            black[i] = runBlack >= kSide ? black[i] + 1 : 0;
            if (below[i] >= kSide && black[i] < kSide) return true;
        }
    }
    return false;
}

}  // namespace

bool HasNearBlackSquare(TPixelView picture, int level) {
    for (int y = kSide - 1; y < picture.Height(); y += kSide) {
        const std::uint32_t* row = picture.RowWords(y);
        for (int x = kSide - 1; x < picture.Width(); x += kSide) {
            if (!IsBelowLevel(row[x] & TPixelView::kColourMask, level)) continue;
            // A stroke of text or a thin line is passed over at once.
            if (RunThrough(picture, x, y, 1, 0, level) < kSide || RunThrough(picture, x, y, 0, 1, level) < kSide) continue;
            if (BlockAround(picture, x, y, level)) return true;
        }
    }
    return false;
}
