#include "core/picture/black_below.h"
#include "core/picture/pixel_surface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

int CountColour(const TPixelSurface& s, ColourValue colour) {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) n += s.Pixel(x, y) == colour;
    return n;
}

TEST(PixelSurfaceRead, OutsideThePictureYieldsNoPixel) {
    const TPixelSurface s(1041, 610);
    const struct { int x, y; } outside[] = {{1041, 0}, {0, 610}, {-1, 5},       {5, -2},      {-1, -1},
                                            {1041, 610}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}};
    for (auto [x, y] : outside) EXPECT_EQ(s.Pixel(x, y), kNoPixel) << x << "," << y;
    EXPECT_NE(kNoPixel, kBlack);
}

TEST(PixelSurfaceRead, EveryEdgePixelIsInsideAndOneStepOutIsNot) {
    TPixelSurface s(7, 5, kBlack);
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(s.Pixel(x, 0), kBlack);
        EXPECT_EQ(s.Pixel(x, 4), kBlack);
        EXPECT_EQ(s.Pixel(x, -1), kNoPixel);
        EXPECT_EQ(s.Pixel(x, 5), kNoPixel);
    }
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(s.Pixel(0, y), kBlack);
        EXPECT_EQ(s.Pixel(6, y), kBlack);
        EXPECT_EQ(s.Pixel(-1, y), kNoPixel);
        EXPECT_EQ(s.Pixel(7, y), kNoPixel);
    }
}

TEST(PixelSurfaceSize, RefusesSidesAboveTheLargest) {
    // Height or width 0 allocates nothing, so the largest side itself is cheap to make.
    EXPECT_EQ(TPixelSurface(TPixelSurface::kMaxSide, 0).StrideBytes(), TPixelSurface::kMaxSide * 4);
    EXPECT_EQ(TPixelSurface(0, TPixelSurface::kMaxSide).Height(), TPixelSurface::kMaxSide);
    const struct { int width, height; } tooLarge[] = {
        {TPixelSurface::kMaxSide + 1, 0}, {0, TPixelSurface::kMaxSide + 1}, {INT_MAX, 1}, {1, INT_MAX}};
    for (auto [width, height] : tooLarge)
        EXPECT_THROW(TPixelSurface(width, height), std::length_error) << width << " x " << height;
    const TPixelSurface negative(-3, INT_MIN);
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_EQ(negative.Height(), 0);
}

TEST(PixelSurfaceRow, PaintsOneRowAndReportsIt) {
    TPixelSurface s(3, 2);
    TRect changed{-1, -1, -1, -1};
    s.SetChangeNotice([&changed](const TRect& r) { changed = r; });
    const ColourValue row[] = {kBlack, 0xFF123456u, 0x00ABCDEFu};
    s.SetRow(1, row);
    EXPECT_EQ(changed, (TRect{0, 1, 3, 2}));
    EXPECT_EQ(s.Pixel(0, 1), kBlack);
    EXPECT_EQ(s.Pixel(1, 1), 0x00123456u);  // the top byte is no colour
    EXPECT_EQ(s.Pixel(2, 1), 0x00ABCDEFu);
    EXPECT_EQ(s.Pixel(0, 0), kWhite);
}

// Near black becomes black below a level of red, green and blue alike.
TEST(BlackenBelow, BlackensWhatIsBelowTheLevelInEveryChannel) {
    const ColourValue colours[] = {kBlack, 0x00010101u, 0x00000001u, 0x00010000u, 0x00020101u,
                                   0x007F7F7Fu, 0x00808080u, 0x00FF0000u, kWhite};
    const struct {
        int level;
        std::vector<ColourValue> after;
    } cases[] = {
        {1, {kBlack, 0x00010101u, 0x00000001u, 0x00010000u, 0x00020101u, 0x007F7F7Fu, 0x00808080u, 0x00FF0000u, kWhite}},
        {2, {kBlack, kBlack, kBlack, kBlack, 0x00020101u, 0x007F7F7Fu, 0x00808080u, 0x00FF0000u, kWhite}},
        {128, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, 0x00808080u, 0x00FF0000u, kWhite}},
        {256, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    };
    for (const auto& c : cases) {
        TPixelSurface s(static_cast<int>(std::size(colours)), 1);
        s.SetRow(0, colours);
        BlackenBelow(s, c.level);
        std::vector<ColourValue> after;
        for (int x = 0; x < s.Width(); ++x) after.push_back(s.Pixel(x, 0));
        EXPECT_EQ(after, c.after) << "level " << c.level;
    }
}

TEST(PixelSurfaceFill, PaintsRightAndBottomExclusive) {
    TPixelSurface s(100, 100);
    s.FillRect(50, 50, 60, 60, kBlack);
    EXPECT_EQ(CountColour(s, kBlack), 100);
    for (int y = 50; y < 60; ++y)
        for (int x = 50; x < 60; ++x) ASSERT_EQ(s.Pixel(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(s.Pixel(60, 55), kWhite);
    EXPECT_EQ(s.Pixel(55, 60), kWhite);
    EXPECT_EQ(s.Pixel(49, 55), kWhite);
    EXPECT_EQ(s.Pixel(55, 49), kWhite);
}

TEST(PixelSurfaceFill, ClipsAnyRectangleAndReportsWhatChanged) {
    const struct {
        const char* name;
        TRect asked;
        TRect changed;
    } cases[] = {
        {"inside", {2, 3, 5, 7}, {2, 3, 5, 7}},
        {"over the left and top edges", {-4, -4, 2, 3}, {0, 0, 2, 3}},
        {"over the right and bottom edges", {8, 8, 40, 40}, {8, 8, 10, 10}},
        {"whole and beyond", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 10, 10}},
        {"far right", {20, 0, 30, 10}, {}},
        {"far above", {0, -30, 10, -20}, {}},
        {"inverted", {6, 6, 3, 3}, {}},
        {"empty", {4, 4, 4, 9}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPixelSurface s(10, 10);
        std::vector<TRect> notices;
        s.SetChangeNotice([&](const TRect& r) { notices.push_back(r); });
        s.FillRect(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom, kBlack);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], c.changed);
        const int area = c.changed.Empty() ? 0 : (c.changed.right - c.changed.left) * (c.changed.bottom - c.changed.top);
        EXPECT_EQ(CountColour(s, kBlack), area);
    }
}

TEST(PixelSurfaceFill, ColoursReadBackUnchangedInTwentyFourBits) {
    TPixelSurface s(4, 1);
    const struct { ColourValue painted, read; } cases[] = {
        {0x00123456, 0x00123456}, {0x000000FF, 0x000000FF}, {0x00000001, 0x00000001}, {0xAB123456, 0x00123456},
        {kNoPixel, kWhite},
    };
    for (auto [painted, read] : cases) {
        s.FillRect(1, 0, 2, 1, painted);
        EXPECT_EQ(s.Pixel(1, 0), read) << std::hex << painted;
    }
}

TEST(PixelSurfaceNotice, EveryFillNotifiesAndReadsDoNot) {
    TPixelSurface s(10, 10);
    int notices = 0;
    s.SetChangeNotice([&](const TRect&) { ++notices; });
    (void)s.Pixel(3, 3);
    EXPECT_EQ(notices, 0);
    s.FillRect(0, 0, 1, 1, kBlack);
    s.FillRect(50, 50, 60, 60, kBlack);  // outside, but still a fill
    EXPECT_EQ(notices, 2);
    s.SetChangeNotice({});
    s.FillRect(0, 0, 1, 1, kWhite);
    EXPECT_EQ(notices, 2);
}

TEST(PixelSurfaceStorage, WordsAreRgbxBytesThatSurviveAMove) {
    TPixelSurface s(3, 2);
    s.FillRect(1, 1, 2, 2, 0x00332211);  // red 0x11, green 0x22, blue 0x33
    const std::uint32_t* before = s.Words();
    const TPixelSurface moved = std::move(s);
    ASSERT_EQ(moved.Words(), before);
    EXPECT_EQ(moved.StrideBytes(), 12);
    unsigned char bytes[4];
    std::memcpy(bytes, moved.View().RowWords(1) + 1, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0xFF);
    // What was moved from is an empty picture, safe to read.
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
    EXPECT_EQ(s.Pixel(0, 0), kNoPixel);
}

// A decoder writes an unfilled surface's rows in place; small and large
// surfaces (a large one's buffer is mapped apart by the allocator) alike.
TEST(PixelSurfaceStorage, UnfilledRowsHoldWhatIsWrittenIntoThem) {
    for (const auto& [width, height] : {std::pair{3, 2}, std::pair{2500, 2000}}) {
        SCOPED_TRACE(width);
        TPixelSurface s = TPixelSurface::Unfilled(width, height);
        ASSERT_EQ(s.Width(), width);
        ASSERT_EQ(s.Height(), height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s.MutableRowWords(y)[x] = TPixelSurface::kOpaque | static_cast<std::uint32_t>(x * 7 + y);
        EXPECT_EQ(s.Pixel(0, 0), 0u);
        EXPECT_EQ(s.Pixel(width - 1, height - 1), static_cast<ColourValue>((width - 1) * 7 + height - 1));
        EXPECT_EQ(s.View().RowWords(1), s.Words() + width);
        s.FillRect(0, 0, width, height, kWhite);  // the surface's own verbs work on it too
        EXPECT_EQ(s.Pixel(width - 1, height - 1), kWhite);
    }
}

}  // namespace

namespace {

// A run of pictures on one thread writes into one buffer: the second
// picture of a size takes the first one's memory, a smaller one too, and a
// larger one a new buffer, the kept one freed first so that never two are
// held.
TEST(PictureBufferReuse, EachPictureTakesTheLastOnesBufferWhenItFits) {
    const struct {
        int width, height;
        bool same;  // takes the buffer the last picture left
    } runs[] = {{1000, 2000, false}, {1000, 2000, true}, {1000, 1100, true}, {2000, 2000, false}, {2000, 2000, true}, {1100, 1000, true}};
    const TPictureBufferReuse reuse;
    const std::uint32_t* last = nullptr;
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::Message() << run.width << " x " << run.height);
        TPixelSurface picture = TPixelSurface::Unfilled(run.width, run.height);
        EXPECT_EQ(reuse.KeptBytes(), 0u) << "a buffer kept while a picture is held";
        if (run.same) {
            EXPECT_EQ(picture.Words(), last);
        }
        for (int y = 0; y < picture.Height(); ++y)  // every word is the picture's to write
            std::fill_n(picture.MutableRowWords(y), picture.Width(), TPixelSurface::kOpaque);
        last = picture.Words();
        { const TPixelSurface dropped = std::move(picture); }  // its buffer is kept, whole
        EXPECT_GE(reuse.KeptBytes(), static_cast<std::size_t>(run.width) * run.height * 4);
    }
    EXPECT_GE(reuse.KeptBytes(), 2000u * 2000u * 4u);
    // Small pictures come from the heap and leave the kept buffer alone: an
    // empty one that a page is then assigned to, as readers start, must not
    // take the buffer the page itself needs, nor a small one dropped while a
    // page is held take the place the page's buffer goes back to.
    {
        TPixelSurface page(0, 0);
        EXPECT_GE(reuse.KeptBytes(), 2000u * 2000u * 4u) << "an empty picture took the kept buffer";
        page = TPixelSurface::Unfilled(2000, 2000);
        EXPECT_EQ(page.Words(), last);
        { const TPixelSurface small(500, 300, kBlack); }
        EXPECT_EQ(reuse.KeptBytes(), 0u) << "a small picture's buffer was kept in the page's place";
    }
    EXPECT_GE(reuse.KeptBytes(), 2000u * 2000u * 4u);
    // Two pictures at once: the second has its own, and a fill fills it.
    const TPixelSurface first(300, 200, kBlack), second(300, 200, 0x123456u);
    EXPECT_NE(first.Words(), second.Words());
    EXPECT_EQ(CountColour(first, kBlack), 300 * 200);
    EXPECT_EQ(CountColour(second, 0x123456u), 300 * 200);
}

}  // namespace
