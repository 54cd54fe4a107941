/*
 * Tests the search for a 10 x 10 block whose pixels are all below a level but not all black. Each
 * expected answer is checked against a slow search that reads every block in full. Hand-made
 * pictures first confirm both searches on named cases; random pictures then compare the two with
 * each other at several levels. Pictures too small to hold a block are tried separately.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/black_below.h"
#include "core/picture/near_black_squares.h"

namespace {

constexpr int kLevel = 64;
constexpr ColourValue kScanBlack = 0x00141414;  // (20, 20, 20): a scanner's black
constexpr ColourValue kDarkGrey = 0x00404040;   // (64, 64, 64): not below 64
constexpr ColourValue kDarkRed = 0x00000040;    // red 64: not below 64 either

// A rectangle painted one colour.
struct TPatch {
    // Right and bottom are exclusive: {20, 10, 30, 20} covers 10 x 10 pixels, and a right of 29
    // makes it 9 wide.
    int left, top, right, bottom;
    ColourValue colour;
};

// The rule written out: every 10 x 10 block, every pixel.
bool BruteForce(const TPixelSurface& picture, int level) {
    // The bound lets the last block touch the edge: a width of 60 gives left values 0 to 50. With
    // a side under 10 no block is tried and the answer is false.
    for (int top = 0; top + 10 <= picture.Height(); ++top)
        for (int left = 0; left + 10 <= picture.Width(); ++left) {
            bool below = true, black = true;
            for (int y = top; y < top + 10; ++y)
                for (int x = left; x < left + 10; ++x) {
                    below = below && IsBelowLevel(picture.Pixel(x, y), level);
                    black = black && picture.Pixel(x, y) == kBlack;
                }
            // One block must meet both conditions. An all-black block fails the second, while a
            // single near-black pixel among black ones is enough to pass it.
            if (below && !black) return true;
        }
    return false;
}

TEST(NearBlackSquaresTest, FindsABlockBelowTheLevelThatIsNotAllBlack) {
    const struct {
        const char* name;
        std::vector<TPatch> patches;  // on white, 60 x 40
        bool found;
    } cases[] = {
        {"white", {}, false},
        {"a scanned square", {{20, 10, 30, 20, kScanBlack}}, true},
        {"at the top-left corner", {{0, 0, 10, 10, kScanBlack}}, true},
        {"at the bottom-right corner", {{50, 30, 60, 40, kScanBlack}}, true},
        {"9 wide", {{20, 10, 29, 20, kScanBlack}}, false},
        {"9 high", {{20, 10, 30, 19, kScanBlack}}, false},
        {"a black square: the search finds it", {{20, 10, 30, 20, kBlack}}, false},
        {"a black bar, 30 wide", {{5, 10, 35, 20, kBlack}}, false},
        {"black with one near-black pixel", {{20, 10, 30, 20, kBlack}, {25, 15, 26, 16, kScanBlack}}, true},
        {"near-black with one white pixel", {{20, 10, 30, 20, kScanBlack}, {29, 19, 30, 20, kWhite}}, false},
        {"dark grey at the level", {{20, 10, 30, 20, kDarkGrey}}, false},
        {"dark red at the level", {{20, 10, 30, 20, kDarkRed}}, false},
        {"half black, half near-black", {{20, 10, 25, 20, kBlack}, {25, 10, 30, 20, kScanBlack}}, true},
        {"two 9-wide blocks apart by white", {{0, 0, 9, 10, kScanBlack}, {10, 0, 19, 10, kScanBlack}}, false},
    };
    for (const auto& c : cases) {
        TPixelSurface picture(60, 40);
        picture.FillRect(0, 0, 60, 40, kWhite);
        // Patches are painted in order, so a later one covers an earlier one; the cases with a
        // single odd pixel rely on this.
        for (const TPatch& p : c.patches) picture.FillRect(p.left, p.top, p.right, p.bottom, p.colour);
        EXPECT_EQ(HasNearBlackSquare(picture.View(), kLevel), c.found) << c.name;
        // The slow search is held to the same hand-written answers, since the random test below
        // takes its word as the truth.
        EXPECT_EQ(BruteForce(picture, kLevel), c.found) << c.name << " (the rule written out)";
    }
}

TEST(NearBlackSquaresTest, TooSmallAPictureHoldsNone) {
    for (const auto& [w, h] : {std::pair{9, 40}, std::pair{40, 9}, std::pair{0, 0}}) {
        TPixelSurface picture(w, h);
        // Filled with a colour that would count at once in a 10 x 10 block, so only the size can
        // make the answer false.
        picture.FillRect(0, 0, w, h, kScanBlack);
        EXPECT_FALSE(HasNearBlackSquare(picture.View(), kLevel)) << w << " x " << h;
    }
}

// Random pictures of black, near-black and white rectangles, against the rule
// written out, at several levels.
TEST(NearBlackSquaresTest, AgreesWithEveryBlockReadWhole) {
    std::mt19937 random(301);
    const ColourValue colours[] = {kBlack, kScanBlack, kDarkGrey, 0x00303030, kWhite};
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        TPixelSurface picture(48, 36);
        picture.FillRect(0, 0, 48, 36, kWhite);
        for (int i = 0; i < 6; ++i) {
            // Corners reach 43 and 31 and sides run from 3 to 16, so some rectangles are too
            // narrow to hold a block alone and some extend past the 48 x 36 picture.
            const int x = static_cast<int>(random() % 44), y = static_cast<int>(random() % 32);
            const int w = 3 + static_cast<int>(random() % 14), h = 3 + static_cast<int>(random() % 14);
            picture.FillRect(x, y, x + w, y + h, colours[random() % 5]);
        }
        // The levels split the greys: at 1 only black is below, so nothing is found; 49 admits 20
        // and 48; 65 admits 64 as well; at 256 even white is below, so any block that is not all
        // black counts.
        for (int level : {1, 49, 65, 256}) {
            const bool expected = BruteForce(picture, level);
            found += expected;
            ASSERT_EQ(HasNearBlackSquare(picture.View(), level), expected) << "round " << round << ", level " << level;
        }
    }
    // Of 1200 comparisons, the 300 at level 1 are all false. Without this check, pictures that
    // never held a match would let a search that always says no pass.
    EXPECT_GT(found, 50);  // the pictures hold both answers
}

}  // namespace
