/*
 * Holds TLineIndex to a vector of strings given the same edits: Append mirrors push_back, Replace
 * mirrors an erase then an insert at the same place, and Count and First must then agree with the
 * vector.
 */
#include "core/line_index.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Scans from the front, so a repeated key gives its lowest position; an absent one gives -1.
int NaiveFirst(const std::vector<std::string>& keys, const std::string& key) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

// Random appends, same-size rewrites and line-count changes, checked after
// every step against a plain linear search over a model of the lines.
TEST(LineIndex, FollowsEveryKindOfChange) {
    // The fixed seed repeats the same edits each run, so a failing step can be reproduced.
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
            // Capped so the range stays inside the model: with 5 lines and first 4, removed is 0
            // or 1.
            const int removed = static_cast<int>(rnd() % (std::min<std::size_t>(3, model.size() - first) + 1));
            // Both counts can be 0, so a Replace that changes nothing is tried too.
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

}  // namespace
