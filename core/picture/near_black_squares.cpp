#include "core/picture/near_black_squares.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 10;  // a square's side

}  // namespace

bool HasNearBlackSquare(TPixelView picture, int level) {
    const int width = picture.Width();
    if (width < kSide || picture.Height() < kSide) return false;
    // For each column x: how many rows up to this one have the kSide pixels
    // ending at x all below level (below), and all black (black). A block with
    // its bottom-right pixel at x is all below level when below reaches
    // kSide, and all black when black does too.
    std::vector<std::int32_t> below(static_cast<std::size_t>(width), 0);
    std::vector<std::int32_t> black(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint32_t* row = picture.RowWords(y);
        int runBelow = 0;  // pixels below level ending at x, in this row
        int runBlack = 0;
        for (int x = 0; x < width; ++x) {
            const ColourValue colour = row[x] & TPixelView::kColourMask;
            runBelow = IsBelowLevel(colour, level) ? runBelow + 1 : 0;
            runBlack = colour == kBlack ? runBlack + 1 : 0;
            below[x] = runBelow >= kSide ? below[x] + 1 : 0;
            black[x] = runBlack >= kSide ? black[x] + 1 : 0;
            if (below[x] >= kSide && black[x] < kSide) return true;
        }
    }
    return false;
}
