#include "core/lists/line_index.h"

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

int NaiveFirst(const std::vector<std::string>& keys, const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

// Random appends, same-size rewrites and line-count changes, checked after
// every step against a plain linear search over a model of the lines.
TEST(LineIndex, FollowsEveryKindOfChange) {
    std::mt19937 rnd(301);
    auto key = [&] { return std::to_string(rnd() % 12); };  // few keys: many repeats
    TLineIndex index;
    std::vector<std::string> model;
    for (int step = 0; step < 3000; ++step) {
        const unsigned kind = rnd() % 4;
        if (kind == 0 || model.empty()) {
            const std::string k = key();
            index.Append(k);
            model.push_back(k);
        } else {
            const int first = static_cast<int>(rnd() % model.size());
            const int removed = static_cast<int>(rnd() % (std::min<std::size_t>(3, model.size() - first) + 1));
            const int added = kind == 1 ? removed : static_cast<int>(rnd() % 3);
            std::vector<std::string> keys;
            for (int k = 0; k < added; ++k) keys.push_back(key());
            model.erase(model.begin() + first, model.begin() + first + removed);
            model.insert(model.begin() + first, keys.begin(), keys.end());
            index.Replace(first, removed, keys);
        }
        ASSERT_EQ(index.Count(), static_cast<int>(model.size()));
        for (int k = 0; k < 13; ++k)  // 12 is never a key
            ASSERT_EQ(index.First(std::to_string(k)), NaiveFirst(model, std::to_string(k))) << "step " << step;
    }
}

// A copy answers for its own lines, and a moved index for the lines it took.
TEST(LineIndex, CopiesAndMovesAnswerForTheirOwnLines) {
    TLineIndex original;
    for (const char* key : {"a", "b", "a", "c"}) original.Append(key);
    TLineIndex copy = original;
    copy.Replace(0, 1, {"z"});  // the copy's first "a" becomes "z"
    copy.Append("d");
    EXPECT_EQ(original.First("a"), 0);
    EXPECT_EQ(original.First("z"), -1);
    EXPECT_EQ(original.First("d"), -1);
    EXPECT_EQ(copy.First("a"), 2);
    EXPECT_EQ(copy.First("z"), 0);
    EXPECT_EQ(copy.First("d"), 4);

    TLineIndex moved = std::move(copy);
    moved.Append("e");
    moved.Replace(2, 1, {"b"});  // now no "a" is left
    EXPECT_EQ(moved.First("a"), -1);
    EXPECT_EQ(moved.First("b"), 1);
    EXPECT_EQ(moved.First("e"), 5);
    original = moved;
    EXPECT_EQ(original.First("e"), 5);
    moved = TLineIndex();
    EXPECT_EQ(moved.Count(), 0);
    EXPECT_EQ(moved.First("e"), -1);
    EXPECT_EQ(original.First("z"), 0);
}

}  // namespace
