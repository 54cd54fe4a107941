#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/outline.h"

namespace {

constexpr int kSide = 10;

// A white picture with black squares, outlined, and a verb that tells what
// each pixel became: '#' black, 'o' the outline, '.' white.
class OutlineTest : public testing::Test {
protected:
    void Outline(std::vector<TCorner> corners) {
        for (const TCorner c : corners) picture_.FillRect(c.x, c.y, c.x + kSide, c.y + kSide, kBlack);
        OutlineSquares(picture_, corners, kSide);
    }
    char At(int x, int y) const {
        const ColourValue p = picture_.Pixel(x, y);
        return p == kBlack ? '#' : p == kOutlineColour ? 'o' : p == kWhite ? '.' : '?';
    }
    // What row y holds from x0 to x1, inclusive.
    std::string Row(int y, int x0, int x1) const {
        std::string row;
        for (int x = x0; x <= x1; ++x) row += At(x, y);
        return row;
    }

    TPixelSurface picture_{40, 30};
};

TEST_F(OutlineTest, DrawsTwoPixelsOutsideAndLeavesTheSquare) {
    Outline({{10, 10}});
    // From two pixels before the frame to two after it, across and down.
    const struct {
        int y;
        std::string row;  // x from 6 to 25
    } rows[] = {
        {6, "...................."},  {7, "...................."},
        {8, "..oooooooooooooo...."},  {9, "..oooooooooooooo...."},
        {10, "..oo##########oo...."}, {15, "..oo##########oo...."},
        {19, "..oo##########oo...."}, {20, "..oooooooooooooo...."},
        {21, "..oooooooooooooo...."}, {22, "...................."},
    };
    for (const auto& r : rows) EXPECT_EQ(Row(r.y, 6, 25), r.row) << "row " << r.y;
}

TEST_F(OutlineTest, NeverPaintsOverAnotherSquare) {
    Outline({{5, 5}, {15, 15}, {15, 5}});  // touching at a corner and side by side
    for (const TCorner c : {TCorner{5, 5}, TCorner{15, 15}, TCorner{15, 5}})
        for (int y = c.y; y < c.y + kSide; ++y) EXPECT_EQ(Row(y, c.x, c.x + kSide - 1), "##########") << y;
    EXPECT_EQ(At(14, 15), 'o');  // left of the lower square, under the first
    EXPECT_EQ(At(25, 4), 'o');   // above the right one
}

TEST_F(OutlineTest, ClipsAtEveryEdge) {
    Outline({{0, 0}, {30, 20}});
    EXPECT_EQ(Row(10, 0, 11), "oooooooooooo");
    EXPECT_EQ(Row(0, 10, 12), "oo.");
    EXPECT_EQ(Row(19, 28, 39), "oooooooooooo");
    EXPECT_EQ(Row(29, 27, 30), ".oo#");
}

}  // namespace

// Rings only where they help: none on a page too small to need them, none
// where squares are so dense that rings would only cover the page, and
// never over a square once the frames are drawn after them.
TEST(RingTest, RingsOnlyWhereTheyShowSomething) {
    const struct {
        const char* what;
        int width, height, squares;
        bool ringed;
    } cases[] = {
        {"a small page", 1999, 40, 1, false},
        {"a large page", 2000, 40, 1, true},
        {"a tall page", 40, 2000, 1, true},
        // 2000 x 40: rings counted as four sides of 40 x 4, 640 pixels;
        // twice the page's 80,000 pixels is 250 of them, not 251.
        {"squares up to twice the page", 2000, 40, 250, true},
        {"squares beyond twice the page", 2000, 40, 251, false},
    };
    for (const auto& c : cases) {
        TPixelSurface picture(c.width, c.height);
        std::vector<TCorner> corners(static_cast<std::size_t>(c.squares), TCorner{15, 15});
        picture.FillRect(15, 15, 25, 25, kBlack);
        RingSquares(picture, corners, 10);
        OutlineSquares(picture, corners, 10);
        EXPECT_EQ(picture.Pixel(1, 20) == kOutlineColour, c.ringed) << c.what;  // the ring's left side, 20 from the centre
        EXPECT_EQ(picture.Pixel(20, 20), kBlack) << c.what;
    }
}

// The outlines of one picture are laid on another, and nothing else is.
TEST(RingTest, TakeOutlinesCopiesOnlyTheOutlineColour) {
    TPixelSurface searched(30, 20), asRead(30, 20, 0x101010u);
    searched.FillRect(10, 5, 20, 15, kBlack);
    const TCorner corner{10, 5};
    OutlineSquares(searched, std::span(&corner, 1), 10);
    TakeOutlines(asRead, searched.View());
    EXPECT_EQ(asRead.Pixel(9, 10), kOutlineColour);   // the frame
    EXPECT_EQ(asRead.Pixel(12, 10), 0x101010u);       // the square as read
    EXPECT_EQ(asRead.Pixel(0, 0), 0x101010u);         // the rest as read
}
