/*
 * Checks that a random square lands where its two draws put it, and that the random sources stay
 * in range and, when seeded, repeat fixed numbers. The placement tests feed a scripted source into
 * PlaceRandomSquare, then compare the ranges it asked for, the logged lines and the painted
 * pixels. The source tests call Draw directly, with no picture involved.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "core/search/square_placer.h"

namespace {

// Hands out chosen numbers and records the ranges it was asked for.
class TScriptedSource final : public TRandomSource {
public:
    explicit TScriptedSource(std::deque<int> numbers) : numbers_(std::move(numbers)) {}
    // Takes the next scripted number without checking it against range, so a script must hold
    // in-range numbers and at least one for each draw; front() on an empty deque is undefined.
    int Draw(int range) override {
        ranges.push_back(range);
        const int n = numbers_.front();
        numbers_.pop_front();
        return n;
    }
    // The copy carries the numbers still left and the ranges recorded so far, and from then on the
    // two run separately.
    std::unique_ptr<TRandomSource> Copy() const override { return std::make_unique<TScriptedSource>(*this); }
    std::vector<int> ranges;

private:
    std::deque<int> numbers_;
};

int CountBlack(const TPixelSurface& p) {
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) n += p.Pixel(x, y) == kBlack;
    return n;
}

TEST(PlaceRandomSquare, PaintsAndLogsTheDrawnCorner) {
    const struct {
        int a, b;
        int x, y;
        // The logged corner is each draw plus 50: draws 940 and 509 give "990,559".
        const char* line;
    } cases[] = {{0, 0, 50, 50, "50,50"}, {940, 509, 990, 559, "990,559"}, {50, 250, 100, 300, "100,300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TPixelSurface picture(1041, 610);
        TStringPositionList createList({"create position"});
        TScriptedSource source({c.a, c.b});
        ASSERT_TRUE(PlaceRandomSquare(picture, createList, source));
        // Each range is the side less 100: 1041 gives 941 and 610 gives 510.
        EXPECT_EQ(source.ranges, (std::vector<int>{941, 510}));  // across first, then down
        EXPECT_EQ(createList.Lines(), (std::vector<std::string>{"create position", c.line}));
        EXPECT_EQ(CountBlack(picture), 100);
        EXPECT_EQ(picture.Pixel(c.x, c.y), kBlack);
        // The square is 10 by 10, so offset 9 is its last pixel and offset 10 lies just outside.
        EXPECT_EQ(picture.Pixel(c.x + 9, c.y + 9), kBlack);
        EXPECT_EQ(picture.Pixel(c.x + 10, c.y + 9), kWhite);
        EXPECT_EQ(picture.Pixel(c.x + 9, c.y + 10), kWhite);
    }
}

TEST(PlaceRandomSquare, SameDrawsTwiceLogTwoLinesAndLeaveOneSquare) {
    TPixelSurface picture(1041, 610);
    TStringPositionList createList({"create position"});
    TScriptedSource source({7, 8, 7, 8});
    PlaceRandomSquare(picture, createList, source);
    PlaceRandomSquare(picture, createList, source);
    EXPECT_EQ(createList.Lines(), (std::vector<std::string>{"create position", "57,58", "57,58"}));
    // The second square covers the first exactly, so the count stays at 100 although the log
    // grows.
    EXPECT_EQ(CountBlack(picture), 100);
}

TEST(PlaceRandomSquare, NeedsMoreThanAHundredPixelsEachWay) {
    const struct {
        int width, height;
        // A side of 100 leaves a range of 0, nothing to draw from; 101 leaves a range of 1, whose
        // sole value is 0.
        bool placed;
    } cases[] = {{100, 610, false}, {1041, 100, false}, {0, 0, false}, {-5, 200, false}, {101, 101, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TPixelSurface picture(c.width, c.height);
        TStringPositionList createList({"create position"});
        TScriptedSource source({0, 0});
        int notices = 0;
        picture.SetChangeNotice([&](const TRect&) { ++notices; });
        EXPECT_EQ(PlaceRandomSquare(picture, createList, source), c.placed);
        // A refused picture must use up no draws, so the size check has to come before the source
        // is asked.
        EXPECT_EQ(source.ranges.size(), c.placed ? 2u : 0u);
        EXPECT_EQ(notices, c.placed ? 1 : 0);
        EXPECT_EQ(createList.Count(), c.placed ? 2 : 1);
    }
}

TEST(StdRandomSource, DrawsEveryValueOfTheRangeAndNoOther) {
    TStdRandomSource source(301);
    std::vector<int> seen(3);
    for (int i = 0; i < 3000; ++i) {
        const int n = source.Draw(3);
        // These asserts end the test before a bad number could index outside seen.
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        ++seen[static_cast<std::size_t>(n)];
    }
    // An even spread gives about 1000 of each value, so 800 leaves ample room for chance.
    for (int count : seen) EXPECT_GT(count, 800);
    EXPECT_EQ(TStdRandomSource(5).Draw(1), 0);
}

}  // namespace

namespace {

// The seeded generator's numbers are defined bit for bit, so a seed places
// the same squares with every compiler and standard library. These are the
// draws of its definition, worked out independently of this code.
TEST(SeededRandomSource, DrawsTheDefinedNumbers) {
    const struct {
        std::uint64_t seed;
        std::vector<int> ranges;
        std::vector<int> draws;
    } cases[] = {
        {301, {941, 510, 941, 510, 941, 510, 941, 510}, {73, 194, 845, 317, 660, 359, 699, 260}},
        {0, {941, 510, 7, 1}, {855, 494, 3, 0}},
        {UINT64_MAX, {941, 510}, {581, 233}},
    };
    for (const auto& c : cases) {
        TSeededRandomSource generator(c.seed);
        std::vector<int> draws;
        // Draws depend on the ones before them, so the ranges must be asked for in the listed
        // order.
        for (int range : c.ranges) draws.push_back(generator.Draw(range));
        EXPECT_EQ(draws, c.draws) << "seed " << c.seed;
    }
}

TEST(SeededRandomSource, StaysInRangeAndReachesBothEnds) {
    TSeededRandomSource generator(7);
    for (int range : {1, 2, 3, 10, 941, 1 << 30, INT_MAX}) {
        int low = INT_MAX, high = -1;
        for (int k = 0; k < 4000; ++k) {
            const int n = generator.Draw(range);
            ASSERT_GE(n, 0);
            ASSERT_LT(n, range);
            low = std::min(low, n);
            high = std::max(high, n);
        }
        // With at most ten values, 4000 draws all but surely hit both ends; for the wide ranges
        // they need not, so there just the bounds are checked.
        if (range <= 10) {
            EXPECT_EQ(low, 0) << range;
            EXPECT_EQ(high, range - 1) << range;
        }
    }
}

}  // namespace
