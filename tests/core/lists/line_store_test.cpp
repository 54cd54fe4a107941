/*
 * Checks that a line store keeps its text through changes, by making the same changes to a plain
 * vector of strings and comparing the two. The first test mixes random appends, sets and
 * replacements from a fixed seed. The others hold the buffer to a size limit under repeated
 * rewriting, and try empty lines, a zero byte, a very long line and a copy whose source changes
 * later.
 */
#include "core/lists/line_store.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The count is asserted first because a failed ASSERT leaves this helper, so the loop cannot index
// past the end of the model. It leaves only the helper: the calling test goes on.
void ExpectLines(const TLineStore& store, const std::vector<std::string>& model) {
    ASSERT_EQ(store.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store[i], model[static_cast<std::size_t>(i)]) << "line " << i;
}

// Enough replacing that the buffer is rewritten many times over: every line
// must survive each rewrite, next to a plain vector of the same lines.
TEST(LineStore, KeepsEveryLineThroughAppendsSetsReplacesAndRewrites) {
    std::mt19937 rnd(301);
    auto text = [&] { return std::string(rnd() % 40, static_cast<char>('a' + rnd() % 26)); };
    TLineStore store;
    std::vector<std::string> model;
    for (int step = 0; step < 20000; ++step) {
        const unsigned kind = rnd() % 3;
        if (kind == 0 || model.empty()) {
            const std::string line = text();
            store.Append(line);
            model.push_back(line);
        } else if (kind == 1) {
            const int line = static_cast<int>(rnd() % model.size());
            const std::string changed = text();
            store.Set(line, changed);
            model[static_cast<std::size_t>(line)] = changed;
        } else {
            const int first = static_cast<int>(rnd() % model.size());
            // Never more lines than remain from first on: at the last line the minimum is 1, so
            // removed is 0 or 1.
            const int removed = static_cast<int>(rnd() % (std::min<std::size_t>(3, model.size() - first) + 1));
            std::vector<std::string> lines;
            for (unsigned k = rnd() % 3; k > 0; --k) lines.push_back(text());
            store.Replace(first, removed, lines);
            model.erase(model.begin() + first, model.begin() + first + removed);
            model.insert(model.begin() + first, lines.begin(), lines.end());
        }
        if (step % 97 == 0) ExpectLines(store, model);
    }
    // The last check in the loop falls at step 19982 (97 * 206); this one covers the 17 steps
    // after it.
    ExpectLines(store, model);
}

// A line rewritten over and over, as the find list's last line is while
// the user types: its old bytes are reclaimed, whichever verb replaced it.
TEST(LineStore, ReclaimsReplacedLines) {
    const struct {
        const char* name;
        void (*rewrite)(TLineStore&, const std::string&);
    } cases[] = {
        {"Set", [](TLineStore& s, const std::string& text) { s.Set(1, text); }},
        {"Replace", [](TLineStore& s, const std::string& text) { s.Replace(1, 1, {text}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLineStore store;
        for (const char* line : {"first", "", "last"}) store.Append(line);
        std::size_t largest = 0;
        for (int k = 0; k < 100000; ++k) {
            c.rewrite(store, std::string(100, static_cast<char>('a' + k % 26)));
            // The peak is kept, not the final size, so growth that a later rewrite gives back
            // still counts.
            largest = std::max(largest, store.BufferBytes());
        }
        ExpectLines(store, {"first", std::string(100, static_cast<char>('a' + 99999 % 26)), "last"});
        EXPECT_LE(largest, 16384u);  // of 10 MB written through it
    }
}

TEST(LineStore, HoldsEmptyLinesAndLinesWithAnyBytes) {
    TLineStore store;
    // The explicit length keeps the zero byte; built from the pointer alone, the string would end
    // after "a".
    const std::string zero("a\0b", 3);
    for (const std::string& line : {std::string(), zero, std::string(100000, 'x'), std::string("\xC3\xA4")}) store.Append(line);
    ExpectLines(store, {std::string(), zero, std::string(100000, 'x'), "\xC3\xA4"});
    TLineStore copy = store;
    store.Set(1, "changed");
    EXPECT_EQ(copy[1], zero);
}

}  // namespace
