/*
 * Checks reduced copies of a picture against a slow reading of their rule: at level n a pixel
 * holds, channel by channel, the darkest of a block 2^n pixels wide and high. Copies are built
 * from a surface's view and compared word by word, then updated after each of a run of fills and
 * compared again. Fixed seeds make the random pictures repeat.
 */
#include "core/picture/reduced_copies.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace {

// The darkest of the picture's pixels in the block that (x, y) of level
// covers, channel by channel: the rule, read pixel by pixel.
std::uint32_t DarkestInBlock(const TPixelSurface& picture, int level, int x, int y) {
    // Blocks at the right and bottom edges stop at the picture, since a read outside yields no
    // colour. In a picture 7 wide, block 1 of level 2 covers only x 4 to 6.
    const int side = 1 << level;
    std::uint32_t r = 0xFF, g = 0xFF, b = 0xFF;
    for (int j = y * side; j < std::min((y + 1) * side, picture.Height()); ++j)
        for (int i = x * side; i < std::min((x + 1) * side, picture.Width()); ++i) {
            const ColourValue c = picture.Pixel(i, j);
            r = std::min(r, c & 0xFF);
            g = std::min(g, c >> 8 & 0xFF);
            b = std::min(b, c >> 16 & 0xFF);
        }
    return 0xFF000000u | b << 16 | g << 8 | r;
}

// The first pixel of copies that breaks the rule, as text; empty if none.
std::string FirstWrongPixel(const TReducedCopies& copies, const TPixelSurface& picture) {
    for (int level = 1; level <= copies.Levels(); ++level) {
        const int side = 1 << level;
        // Sizes round up so that a partial block keeps its pixel: 157 across at level 6 gives (157
        // + 63) / 64 = 3. A wrong size returns before any word is read, because the index below
        // relies on it.
        if (copies.Width(level) != (picture.Width() + side - 1) / side ||
            copies.Height(level) != (picture.Height() + side - 1) / side)
            return "size of level " + std::to_string(level);
        for (int y = 0; y < copies.Height(level); ++y)
            for (int x = 0; x < copies.Width(level); ++x)
                if (copies.Words(level)[y * copies.Width(level) + x] != DarkestInBlock(picture, level, x, y))
                    return "level " + std::to_string(level) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
    return {};
}

void PaintNoise(TPixelSurface& picture, std::mt19937& random) {
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) picture.FillRect(x, y, x + 1, y + 1, random() & 0xFFFFFF);
}

TEST(ReducedCopies, EveryPixelIsTheDarkestOfItsBlockAtEverySize) {
    std::mt19937 random(301);
    // Odd and even sides, a row and a column, sides below and above 64.
    const struct { int width, height, levels; } cases[] = {
        {1, 1, 0}, {2, 1, 1}, {1, 9, 4}, {7, 5, 3}, {64, 64, 6}, {130, 67, 6}, {200, 3, 6},
    };
    // A side of 9 needs 4 levels, 16 being the first power of two to cover it; 200 x 3 would need
    // 8 but stops at 6.
    for (const auto& c : cases) {
        TPixelSurface picture(c.width, c.height);
        PaintNoise(picture, random);
        const TReducedCopies copies(picture.View());
        EXPECT_EQ(copies.Levels(), c.levels) << c.width << "x" << c.height;
        EXPECT_EQ(FirstWrongPixel(copies, picture), "") << c.width << "x" << c.height;
    }
}

// A lone black square in white stays a black pixel at every level, wherever
// it stands against the blocks.
TEST(ReducedCopies, ALoneBlackSquareStaysBlackAtEveryLevel) {
    for (int offset = 0; offset < 64; offset += 7) {
        TPixelSurface picture(300, 200);
        picture.FillRect(100 + offset, 50 + offset, 110 + offset, 60 + offset, kBlack);
        const TReducedCopies copies(picture.View());
        ASSERT_EQ(copies.Levels(), TReducedCopies::kMaxLevels);
        for (int level = 1; level <= copies.Levels(); ++level) {
            // This point lies inside the square, so its block must hold black: at offset 7 and
            // level 3, 112 >> 3 = 14 and 62 >> 3 = 7.
            const int x = (105 + offset) >> level, y = (55 + offset) >> level;
            EXPECT_EQ(copies.Words(level)[y * copies.Width(level) + x] & 0xFFFFFF, kBlack) << level << " " << offset;
        }
    }
}

TEST(ReducedCopies, UpdatesFollowFillsAnywhere) {
    std::mt19937 random(17);
    TPixelSurface picture(157, 93);
    PaintNoise(picture, random);
    TReducedCopies copies(picture.View());
    for (int k = 0; k < 40; ++k) {
        const int left = static_cast<int>(random() % 170) - 5, top = static_cast<int>(random() % 100) - 5;
        const TRect rect{left, top, left + static_cast<int>(random() % 30), top + static_cast<int>(random() % 30)};
        picture.FillRect(rect.left, rect.top, rect.right, rect.bottom, random() & 0xFFFFFF);
        // The fill comes first so that the view holds the new pixels. A fill may lighten as well
        // as darken, so keeping the darker of old and new would not be enough.
        copies.Update(picture.View(), rect);
        ASSERT_EQ(FirstWrongPixel(copies, picture), "") << "after fill " << k;
    }
}

TEST(ReducedCopies, ACancelledBuildStops) {
    const TPixelSurface picture(600, 600);
    TWorkProgress progress;
    progress.Cancel();
    // Cancelled beforehand, so the exception has to come out of the constructor itself.
    EXPECT_THROW(TReducedCopies(picture.View(), &progress), TCancelled);
}

TEST(ReducedCopies, AnEmptyPictureHasNoLevels) {
    const TPixelSurface picture(0, 0);
    EXPECT_EQ(TReducedCopies(picture.View()).Levels(), 0);
}

}  // namespace
