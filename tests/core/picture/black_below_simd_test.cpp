#include "core/picture/black_below.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/picture/black_below_portable.h"
#include "tests/support/simd_targets.h"

namespace {

// Levels at both ends of the range and in it: 1 turns nothing, 256 every
// pixel; 2 and 255 are the SIMD threshold's first and last byte values.
constexpr int kLevels[] = {1, 2, 3, 60, 128, 129, 255, 256};

// Words whose channels sit at the level and one either side of it, mixed
// with black, white and any byte, and any top byte: each channel alone may
// keep a pixel from being below.
std::vector<std::uint32_t> WordsNear(int level, std::size_t count, std::mt19937& random) {
    std::vector<std::uint32_t> words(count);
    auto channel = [&]() -> std::uint32_t {
        switch (random() % 6) {
        case 0: return static_cast<std::uint32_t>(std::clamp(level - 1, 0, 255));
        case 1: return static_cast<std::uint32_t>(std::clamp(level, 0, 255));
        case 2: return static_cast<std::uint32_t>(std::clamp(level + 1, 0, 255));
        case 3: return 0;
        case 4: return 255;
        default: return random() & 0xFF;
        }
    };
    for (auto& w : words) {
        const std::uint32_t top = random() % 4 == 0 ? random() & 0xFF : 0xFF;
        w = top << 24 | channel() << 16 | channel() << 8 | channel();
    }
    return words;
}

// Words in memory that ends at an unreadable page.
struct TGuardedWords {
    explicit TGuardedWords(const std::vector<std::uint32_t>& words)
        : bytes(words.size() * 4), data(reinterpret_cast<std::uint32_t*>(bytes.Data())) {
        std::memcpy(data, words.data(), words.size() * 4);
    }
    std::vector<std::uint32_t> Words(std::size_t count) const { return {data, data + count}; }
    TGuardedBytes bytes;
    std::uint32_t* data;
};

// Every SIMD loop against the portable one, on the same words, at every
// count from 1 to 64 and a few longer, each buffer ending at an unreadable
// page (its start falls at every alignment as the count grows).
TEST(BlackBelowSimd, EveryLoopMatchesThePortableOneAtEveryWidthAndLevel) {
    ForEachSimdTarget([] {
        std::mt19937 random(7);
        std::vector<std::size_t> counts;
        for (std::size_t n = 1; n <= 64; ++n) counts.push_back(n);
        counts.insert(counts.end(), {127, 1000, 4099});
        for (const int level : kLevels)
            for (const std::size_t n : counts) {
                SCOPED_TRACE(testing::Message() << "level " << level << ", " << n << " words");
                const std::vector<std::uint32_t> words = WordsNear(level, n, random);

                std::vector<std::uint32_t> expected = words;
                black_below_portable::BlackenWordsBelow(expected.data(), n, level);
                TGuardedWords inPlace(words);
                BlackenWordsBelow(inPlace.data, n, level);
                ASSERT_EQ(inPlace.Words(n), expected) << "blackened in place";

                const TGuardedWords in(words);
                TGuardedWords out(std::vector<std::uint32_t>(n, 0x12345678u));
                CopyBlackenedBelow(in.data, out.data, n, level);
                ASSERT_EQ(out.Words(n), expected) << "blackened copy";
                ASSERT_EQ(in.Words(n), words) << "the copy's source changed";

                const std::vector<std::uint32_t> under = WordsNear(level, n, random);
                std::vector<std::uint32_t> marked = under;
                black_below_portable::MarkTurningBlack(words.data(), marked.data(), n, level, 0xC0FF0000u);
                TGuardedWords mark(under);
                MarkTurningBlack(in.data, mark.data, n, level, 0xC0FF0000u);
                ASSERT_EQ(mark.Words(n), marked) << "marks";

                ASSERT_EQ(AnyTurnsBlack(in.data, n, level), black_below_portable::AnyTurnsBlack(words.data(), n, level));
            }
    });
}

// "Any" must find one turning pixel wherever it lies: in any lane of any
// vector, or in the last few words that no vector covers.
TEST(BlackBelowSimd, AnyFindsALonePixelAtEveryPlace) {
    ForEachSimdTarget([] {
        const struct {
            int level;
            std::uint32_t turns, stays;  // a pixel that the level turns black, and one it leaves
        } cases[] = {
            {2, 0xFF010101u, 0xFF020101u},     // one channel at the level keeps it
            {128, 0xFF7F7F7Fu, 0xFF7F807Fu},   // green at the level
            {128, 0xFF7F7F7Fu, 0xFF000000u},   // black is no change
            {256, 0xFFFFFFFFu, 0xFF000000u},   // every pixel but black
            {200, 0x00C7C7C7u, 0x00C8C7C7u},   // the top byte does not count; blue at the level
        };
        for (const auto& c : cases)
            for (std::size_t n = 1; n <= 70; ++n) {
                const TGuardedWords none(std::vector<std::uint32_t>(n, c.stays));
                ASSERT_FALSE(AnyTurnsBlack(none.data, n, c.level)) << "level " << c.level << ", " << n << " words";
                for (std::size_t at = 0; at < n; ++at) {
                    none.data[at] = c.turns;
                    ASSERT_TRUE(AnyTurnsBlack(none.data, n, c.level)) << "level " << c.level << ", " << n << " words, at " << at;
                    none.data[at] = c.stays;
                }
            }
    });
}

// A value exactly at the level is not below it; one less is, in each
// channel alone, at both ends of the range, under every target.
TEST(BlackBelowSimd, AValueAtTheLevelStaysAndOneBelowTurns) {
    ForEachSimdTarget([] {
        for (const int level : {2, 100, 255, 256})
            for (const int shift : {0, 8, 16}) {
                const auto at = static_cast<std::uint32_t>(std::min(level, 255));
                const std::uint32_t others = static_cast<std::uint32_t>(level - 1) * 0x010101u & ~(0xFFu << shift);
                std::vector<std::uint32_t> words(40, 0xFF000000u | others | at << shift);
                if (level == 256) {  // nothing is at 256: every pixel turns
                    BlackenWordsBelow(words.data(), words.size(), level);
                    EXPECT_EQ(words, std::vector<std::uint32_t>(40, 0xFF000000u));
                    continue;
                }
                const std::vector<std::uint32_t> before = words;
                BlackenWordsBelow(words.data(), words.size(), level);
                EXPECT_EQ(words, before) << "level " << level << ", channel at bit " << shift;
                std::fill(words.begin(), words.end(), 0xFF000000u | others | (at - 1) << shift);
                BlackenWordsBelow(words.data(), words.size(), level);
                EXPECT_EQ(words, std::vector<std::uint32_t>(40, 0xFF000000u)) << "level " << level << ", channel at bit " << shift;
            }
    });
}

}  // namespace
