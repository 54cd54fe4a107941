/*
 * Checks the step that cuts the lines of a square search down to squares of exactly 10 by 10. The
 * fixture paints black rectangles, runs the search and has its lines cut in place. Two further
 * tests call the judge of a single corner and the line filter directly, with no search before
 * them.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/exact_squares.h"
#include "core/search/square_finder.h"

namespace {

using TLines = std::vector<std::string>;

struct TBlack {
    int left, top, width, height;
};

// A white picture with black rectangles, searched, then cut to exact squares.
class ExactSquaresTest : public testing::Test {
protected:
    void Paint(const TBlack& r) { picture_.FillRect(r.left, r.top, r.left + r.width, r.top + r.height, kBlack); }
    TLines ExactLines() {
        TStringPositionList list({"find position"});
        ScanForSquares(picture_, list);
        TLines lines = list.Lines();
        // The header has to go first: the cut leaves lines that are no position alone, so it would
        // stay in the result.
        lines.erase(lines.begin());
        KeepExactSquares(picture_.View(), lines);
        return lines;
    }

    TPixelSurface picture_{120, 80};
};

TEST_F(ExactSquaresTest, KeepsOnlySquaresOfExactlyTenByTen) {
    const struct {
        const char* name;
        std::vector<TBlack> black;
        TLines expected;
    } cases[] = {
        {"lone square", {{30, 20, 10, 10}}, {"30,20"}},
        {"bar 15 x 10", {{30, 20, 15, 10}}, {}},
        {"bar 10 x 15", {{30, 20, 10, 15}}, {}},
        {"block 40 x 40", {{30, 20, 40, 40}}, {}},
        {"thick line across", {{0, 30, 120, 12}}, {}},
        {"thick line down", {{50, 0, 12, 80}}, {}},
        {"two squares side by side", {{30, 20, 10, 10}, {40, 20, 10, 10}}, {}},
        {"pair touching at a corner", {{30, 20, 10, 10}, {40, 30, 10, 10}}, {"30,20", "40,30"}},
        {"a side black but for one pixel", {{30, 20, 10, 10}, {40, 21, 5, 9}}, {"30,20"}},
        {"a side black but for its last pixel", {{30, 20, 10, 10}, {20, 20, 10, 9}}, {"30,20"}},
        {"one square apart", {{30, 20, 10, 10}, {41, 20, 10, 10}}, {"30,20", "41,20"}},
        {"at the left edge", {{0, 20, 10, 10}}, {"0,20"}},
        {"at the right edge", {{110, 20, 10, 10}}, {"110,20"}},
        {"at the top edge", {{30, 0, 10, 10}}, {"30,0"}},
        {"at the bottom edge", {{30, 70, 10, 10}}, {"30,70"}},
        {"in the bottom right corner", {{110, 70, 10, 10}}, {"110,70"}},
        {"bar against the left edge", {{0, 20, 15, 10}}, {}},
    };
    // A window is dropped when all ten pixels along one of its sides are black. A neighbour over y
    // 21 to 29 leaves y 20 white beside the square at 30,20, so that one stays. A picture edge
    // counts as not black.
    for (const auto& c : cases) {
        picture_ = TPixelSurface(120, 80);
        for (const TBlack& r : c.black) Paint(r);
        EXPECT_EQ(ExactLines(), c.expected) << c.name;
    }
}

TEST(IsExactSquare, ASquareNotWhollyInsideIsNone) {
    TPixelSurface picture(20, 20, kBlack);
    picture.FillRect(0, 0, 20, 20, kWhite);
    // 11 + 10 = 21 is past the 20 pixels, while 10 + 10 just fits. INT_MAX + 10 would overflow an
    // int, so the bounds check must not form that sum.
    for (const TCorner corner : {TCorner{-1, 0}, TCorner{0, -1}, TCorner{11, 0}, TCorner{0, 11}, TCorner{INT_MAX, 0},
                                 TCorner{0, INT_MIN}})
        EXPECT_FALSE(IsExactSquare(picture.View(), corner)) << corner.x << ',' << corner.y;
    EXPECT_TRUE(IsExactSquare(picture.View(), {10, 10}));  // the judge reads only the sides
}

TEST(KeepExactSquares, LeavesLinesThatAreNoPositionAlone) {
    const TPixelSurface picture(30, 30, kBlack);
    // Only 5,5 goes, as the picture is black all round it.
    TLines lines{"typed text", "5,5", "x,y"};
    KeepExactSquares(picture.View(), lines);
    EXPECT_EQ(lines, (TLines{"typed text", "x,y"}));
}

}  // namespace
