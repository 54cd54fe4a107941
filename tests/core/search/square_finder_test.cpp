#include <climits>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/scan_kernels.h"
#include "core/search/square_finder.h"
#include "formats/built_in_picture.h"
#include "core/search/square_size.h"

// Test names and messages show a kernel version by its name.
void PrintTo(const TScanKernels* kernels, std::ostream* out) { *out << kernels->name; }

namespace {

// Runs its tests once for every version of the scan kernels that this
// processor can run, each forced in turn.
class EveryKernel : public testing::TestWithParam<const TScanKernels*> {
protected:
    void SetUp() override { ForceScanKernels(GetParam()); }
    void TearDown() override { ForceScanKernels(nullptr); }
};

std::string KernelName(const testing::TestParamInfo<const TScanKernels*>& info) { return info.param->name; }

#define RUN_WITH_EVERY_KERNEL(suite) \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::ValuesIn(RunnableScanKernels()), KernelName)

using TLines = std::vector<std::string>;
using TCorners = std::vector<std::pair<int, int>>;

// A picture with a find list, and verbs to place squares, type lines and scan.
class FinderTest : public EveryKernel {
protected:
    void Place(int x, int y) { picture_.FillRect(x, y, x + kSquareSize, y + kSquareSize, kBlack); }
    void Type(const std::string& line) { list_.Append(line); }
    std::string Scan() { return ScanForSquares(picture_, list_); }
    // The lines after the header and anything typed before the first scan.
    TLines Lines() const {
        const TLines all = list_.Lines();
        return {all.begin() + typed_, all.end()};
    }
    void MarkTyped() { typed_ = list_.Count(); }
    void UseWhitePicture(int width, int height) { picture_ = TPixelSurface(width, height); }

    TPixelSurface picture_ = BuiltInPicture();
    TStringPositionList list_{{"find position"}};
    std::ptrdiff_t typed_ = 1;
};

TEST_P(FinderTest, UntouchedPictureGivesNoLineAndAnElapsedText) {
    const std::string elapsed = Scan();
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(elapsed.size(), 6u);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(elapsed[i]))) << elapsed;
    EXPECT_EQ(elapsed[2], '.');
}

TEST_P(FinderTest, ListsWhatThePlacedSquaresLeave) {
    const struct {
        const char* name;
        TCorners squares;
        TLines typed;
        TLines expected;
    } cases[] = {
        {"one square", {{100, 100}}, {}, {"100,100"}},
        {"extreme corners", {{50, 50}, {990, 559}}, {}, {"50,50", "990,559"}},
        {"overlapping across", {{100, 100}, {105, 100}}, {}, {"100,100", "103,100", "105,100"}},
        {"touching across", {{100, 100}, {110, 100}}, {}, {"100,100", "103,100", "106,100", "109,100", "110,100"}},
        {"overlapping down", {{100, 100}, {100, 105}}, {}, {"100,100", "100,103", "100,105"}},
        {"overlapping at a corner", {{100, 100}, {105, 105}}, {}, {"100,100", "105,105"}},
        {"same place twice", {{300, 200}, {300, 200}}, {}, {"300,200"}},
        {"scan order, not placing order", {{500, 60}, {100, 300}}, {}, {"100,300", "500,60"}},
        {"under the create list's box", {{500, 60}}, {}, {"500,60"}},
        {"a typed line blocks an append", {{100, 100}, {200, 200}}, {"100,100"}, {"200,200"}},
        {"the header is only a line", {{100, 100}}, {"FIND POSITION"}, {"100,100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        picture_ = BuiltInPicture();
        list_ = TStringPositionList({"find position"});
        for (const auto& line : c.typed) Type(line);
        MarkTyped();
        for (auto [x, y] : c.squares) Place(x, y);
        Scan();
        EXPECT_EQ(Lines(), c.expected);
        Scan();  // a second search over the same picture adds nothing
        EXPECT_EQ(Lines(), c.expected);
    }
}

TEST_P(FinderTest, LaterSearchesAddOnlyNewSquares) {
    Place(400, 400);
    Scan();
    Place(100, 100);
    Scan();
    EXPECT_EQ(Lines(), (TLines{"400,400", "100,100"}));
}

// Every offset of a square against the probe grid, on the speckled picture:
// found once, at its own corner.
TEST_P(FinderTest, FindsASquareAtEveryOffsetOfTheGrid) {
    for (int x = 50; x <= 990; x += 37)
        for (int y = 50; y <= 559; y += 23) {  // steps prime to 3 reach every offset
            picture_ = BuiltInPicture();
            list_ = TStringPositionList({"find position"});
            Place(x, y);
            Scan();
            ASSERT_EQ(Lines(), TLines{FormatPosition(x, y)}) << x << "," << y;
        }
}

// Every place a square fits on a small white picture, edges included.
TEST_P(FinderTest, FindsASquareTouchingAnyEdge) {
    for (int x = 0; x + kSquareSize <= 31; ++x)
        for (int y = 0; y + kSquareSize <= 23; ++y) {
            UseWhitePicture(31, 23);
            list_ = TStringPositionList({"find position"});
            Place(x, y);
            Scan();
            ASSERT_EQ(Lines(), TLines{FormatPosition(x, y)}) << x << "," << y;
        }
}

using LocateSquareTest = EveryKernel;

TEST_P(LocateSquareTest, GivesTheLastFullyBlackWindow) {
    TPixelSurface black(20, 20, kBlack);
    TPixelSurface bar(40, 30);
    bar.FillRect(10, 10, 25, 20, kBlack);  // 15 wide, 10 high
    TPixelSurface speck(40, 30);
    speck.FillRect(10, 10, 20, 20, kBlack);
    speck.FillRect(14, 15, 15, 16, 0x00010000);  // near black is not black
    const struct {
        const char* name;
        const TPixelSurface& picture;
        int cx, cy;
        TCorner expected;
    } cases[] = {
        {"only the window inside counts", black, 3, 3, {0, 0}},
        {"greatest left, then greatest top", black, 9, 9, {6, 6}},
        {"past the right and bottom edges", black, 16, 16, {10, 10}},
        {"all windows outside", black, 30, 30, {-1, -1}},
        {"a bar 15 wide", bar, 16, 16, {13, 10}},
        {"no window fully black", speck, 16, 16, {-1, -1}},
        // No overflow near the ends of int: windows there are all outside.
        {"most negative centre", black, INT_MIN, INT_MIN, {-1, -1}},
        {"greatest centre", black, INT_MAX, INT_MAX, {-1, -1}},
        {"greatest across, inside down", black, INT_MAX, 9, {-1, -1}},
        {"inside across, most negative down", black, 9, INT_MIN, {-1, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(LocateSquare(c.picture, c.cx, c.cy), c.expected) << c.name;
}

// The search's steps written out literally, one Pixel call per read.
namespace reference {

bool Black(const TPixelSurface& p, int x, int y) { return p.Pixel(x, y) == kBlack; }

TCorner Locate(const TPixelSurface& p, int cx, int cy) {
    TCorner result{-1, -1};
    for (int left = cx - 6; left <= cx - 3; ++left)
        for (int top = cy - 6; top <= cy - 3; ++top) {
            bool all = true;
            for (int i = 0; i <= 9; ++i)
                for (int j = 0; j <= 9; ++j)
                    if (!Black(p, left + i, top + j)) all = false;
            if (all) result = {left, top};
        }
    return result;
}

// Gives back the probe positions tried and the probes that passed.
std::pair<int, int> Scan(const TPixelSurface& p, TStringPositionList& list) {
    int tried = 0, passed = 0;
    int x = 1;
    do {
        int y = 1;
        do {
            if (Black(p, x, y) && Black(p, x, y + 3) && Black(p, x, y + 6) && Black(p, x + 3, y) &&
                Black(p, x + 3, y + 3) && Black(p, x + 3, y + 6) && Black(p, x + 6, y) && Black(p, x + 6, y + 3) &&
                Black(p, x + 6, y + 6)) {
                ++passed;
                const TCorner c = Locate(p, x + 3, y + 3);
                if (c.x != -1 && list.IndexOf(FormatPosition(c.x, c.y)) == -1) list.Append(FormatPosition(c.x, c.y));
            }
            ++tried;
            y += 3;
        } while (y <= p.Height() - 5);
        x += 3;
    } while (x <= p.Width() - 5);
    return {tried, passed};
}

}  // namespace reference

bool WindowBlack(const TPixelSurface& p, int left, int top) {
    for (int i = 0; i < kSquareSize; ++i)
        for (int j = 0; j < kSquareSize; ++j)
            if (p.Pixel(left + i, top + j) != kBlack) return false;
    return true;
}

// Repeatable random pictures: dense speckle, many squares (some touching,
// some at the edges), a few typed lines; the search must agree with the
// literal steps and hold the properties that make its list useful.
using ScanForSquaresProperties = EveryKernel;

TEST_P(ScanForSquaresProperties, AgreesWithTheLiteralStepsOnRandomPictures) {
    std::mt19937 rnd(301);
    int found = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int width = 20 + static_cast<int>(rnd() % 180), height = 20 + static_cast<int>(rnd() % 120);
        TPixelSurface picture(width, height);
        // Dense enough that the probe often passes on speckle alone and
        // near-black pixels spoil windows that would otherwise qualify.
        for (int k = 0; k < width * height / 2; ++k) {
            const int x = static_cast<int>(rnd() % width), y = static_cast<int>(rnd() % height);
            picture.FillRect(x, y, x + 1 + static_cast<int>(rnd() % 3), y + 1, rnd() % 8 ? kBlack : 0x00010101);
        }
        std::vector<TCorner> squares;
        for (int k = 0; k < 1 + static_cast<int>(rnd() % 12); ++k) {
            const TCorner s{static_cast<int>(rnd() % (width - 9)), static_cast<int>(rnd() % (height - 9))};
            picture.FillRect(s.x, s.y, s.x + kSquareSize, s.y + kSquareSize, kBlack);
            squares.push_back(s);
        }
        TStringPositionList typed({"find position"});
        if (!squares.empty() && rnd() % 2) typed.Append(FormatPosition(squares[0].x, squares[0].y));

        TStringPositionList expected = typed, actual = typed;
        const auto [tried, passed] = reference::Scan(picture, expected);
        TScanStats stats;
        ScanForSquares(picture, actual, stats);
        ASSERT_EQ(actual.Lines(), expected.Lines());
        // The figures a search reports are those of the literal steps.
        EXPECT_EQ(stats.probes, tried);
        EXPECT_EQ(stats.passed, passed);
        EXPECT_EQ(stats.windows, 16 * passed);
        EXPECT_EQ(stats.added, expected.Count() - typed.Count());
        found += actual.Count() - typed.Count();

        std::set<std::string> seen;
        for (int i = typed.Count(); i < actual.Count(); ++i) {
            const std::string line = actual.Line(i);
            EXPECT_TRUE(seen.insert(line).second) << line << " twice";
            const auto comma = line.find(',');
            EXPECT_TRUE(WindowBlack(picture, std::stoi(line.substr(0, comma)), std::stoi(line.substr(comma + 1))))
                << line;
        }
        // A square that no other black pixel touches is always listed.
        for (const TCorner& s : squares) {
            bool isolated = true;
            for (int i = -1; i <= kSquareSize && isolated; ++i)
                for (int j = -1; j <= kSquareSize && isolated; ++j) {
                    const bool ring = i == -1 || j == -1 || i == kSquareSize || j == kSquareSize;
                    if (ring && picture.Pixel(s.x + i, s.y + j) == kBlack) isolated = false;
                }
            if (isolated) {
                EXPECT_NE(actual.IndexOf(FormatPosition(s.x, s.y)), -1) << s.x << "," << s.y;
            }
        }
    }
    EXPECT_GT(found, 40);  // the pictures above really do hold squares to find
}

// Every picture from 1 x 1 to 17 x 17, mostly black: the grid's edges,
// the kernels' partial chunks and the fallbacks for pictures too small to
// hold a square. The surface's buffer ends at its last pixel, so a read past
// it is an error under the sanitizers.
TEST_P(ScanForSquaresProperties, AgreesWithTheLiteralStepsOnEverySmallPicture) {
    std::mt19937 rnd(17);
    int found = 0;
    for (int width = 1; width <= 17; ++width)
        for (int height = 1; height <= 17; ++height)
            for (int round = 0; round < 4; ++round) {
                TPixelSurface picture(width, height, kBlack);
                for (int k = 0; k < round * width * height / 16; ++k) {
                    const int x = static_cast<int>(rnd() % width), y = static_cast<int>(rnd() % height);
                    picture.FillRect(x, y, x + 1, y + 1, rnd() % 2 ? kWhite : 0x00000100);
                }
                TStringPositionList expected({"find position"}), actual({"find position"});
                const auto [tried, passed] = reference::Scan(picture, expected);
                TScanStats stats;
                ScanForSquares(picture, actual, stats);
                ASSERT_EQ(actual.Lines(), expected.Lines()) << width << " x " << height << ", round " << round;
                ASSERT_EQ(stats.probes, tried) << width << " x " << height;
                ASSERT_EQ(stats.passed, passed) << width << " x " << height << ", round " << round;
                found += actual.Count() - 1;
            }
    EXPECT_GT(found, 100);
}

// The corners kept without a list are the lines a fresh list gets, in the
// same order and each once: on speckle, on squares and on black areas where
// many probes locate the same window.
TEST_P(ScanForSquaresProperties, CornersAreTheLinesOfAFreshList) {
    std::mt19937 rnd(53);
    std::size_t found = 0;
    for (int round = 0; round < 30; ++round) {
        const int width = 1 + static_cast<int>(rnd() % 160), height = 1 + static_cast<int>(rnd() % 120);
        TPixelSurface picture(width, height, round % 3 == 0 ? kBlack : kWhite);
        for (int k = 0; k < width * height / 8; ++k) {
            const int x = static_cast<int>(rnd() % width), y = static_cast<int>(rnd() % height);
            const int side = static_cast<int>(rnd() % 25);
            picture.FillRect(x, y, x + side, y + side, rnd() % 3 ? kBlack : kWhite);
        }
        TStringPositionList list({"find position"});
        ScanForSquares(picture, list);
        std::vector<TCorner> corners;
        FindSquareCorners(picture, corners);
        TLines lines;
        for (const TCorner c : corners) lines.push_back(FormatPosition(c.x, c.y));
        const TLines expected = list.Lines();
        ASSERT_EQ(lines, TLines(expected.begin() + 1, expected.end())) << width << " x " << height << ", round " << round;
        found += corners.size();
    }
    EXPECT_GT(found, 1000u);
}

// A grid row longer than the first reads' block of grid points, with squares
// on both sides of the block's end and at the row's last grid points.
TEST_P(ScanForSquaresProperties, AgreesAcrossLongGridRows) {
    TPixelSurface picture(3 * 1024 + 120, 60);
    for (int x : {0, 3040, 3051, 3062, 3069, 3073, 3084, 3096, picture.Width() - 12, picture.Width() - 10})
        picture.FillRect(x, 20 + x % 7, x + kSquareSize, 30 + x % 7, kBlack);
    TStringPositionList expected({"find position"}), actual({"find position"});
    reference::Scan(picture, expected);
    ScanForSquares(picture, actual);
    EXPECT_EQ(actual.Lines(), expected.Lines());
    EXPECT_GE(actual.Count(), 10);
}

// A search told to report goes to its end with the same lines, and one that
// is cancelled stops at its next report, wherever that falls.
TEST(ScanForSquaresProgress, ReportsToTheEndAndStopsWhenCancelled) {
    TPixelSurface picture(400, 300, kBlack);  // every probe passes: thousands of locates
    TStringPositionList plain({"find position"}), reported({"find position"});
    ScanForSquares(picture, plain);
    TWorkProgress progress;
    TScanStats stats;
    ScanForSquares(picture, reported, stats, &progress);
    EXPECT_EQ(reported.Lines(), plain.Lines());
    EXPECT_GT(progress.Total(), 0u);
    EXPECT_EQ(progress.Done(), progress.Total());

    // Cancelled before it starts: nothing is added.
    TWorkProgress cancelled;
    cancelled.Cancel();
    TStringPositionList list({"find position"});
    EXPECT_THROW(ScanForSquares(picture, list, stats, &cancelled), TCancelled);
    EXPECT_EQ(list.Count(), 1);
}

RUN_WITH_EVERY_KERNEL(FinderTest);
RUN_WITH_EVERY_KERNEL(LocateSquareTest);
RUN_WITH_EVERY_KERNEL(ScanForSquaresProperties);

}  // namespace
